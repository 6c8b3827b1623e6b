// Object: the base of everything a scene holds, and Ref<T>, the weak handle that reads
// as null from the moment its object is destroyed.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

namespace platform {

class Object;
// One entry of the handle table: the object a handle index names now, and its generation.
struct HandleSlot {
    Object* object = nullptr;
    uint32_t generation = 1;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // True once Destroy was called on this object (or an owner of it).
    bool destroyed() const { return destroyed_; }
    uint32_t handleIndex() const { return index_; }
    uint32_t handleGeneration() const { return generation_; }

    // Looks up a live object by handle; null when it is gone or being destroyed. Inline: handles
    // are read many times a frame.
    static Object* Resolve(uint32_t index, uint32_t generation) {
        if (index >= slotCount_) return nullptr;
        const HandleSlot& s = slots_[index];
        return s.generation == generation ? s.object : nullptr;
    }
    static size_t LiveObjectCount();

protected:
    // Called by the engine when destruction starts: handles stop resolving from here on.
    void MarkDestroyed();

private:
    friend class Engine;
    // The handle table's storage as last grown (constant-initialised, so safe before any object).
    static inline const HandleSlot* slots_ = nullptr;
    static inline size_t slotCount_ = 0;
    uint32_t index_;
    uint32_t generation_;
    bool destroyed_ = false;
};

// A weak, generation-checked handle. Cheap to copy and to test.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) {  // NOLINT: handles are taken from raw pointers all the time
        if (p) {
            index_ = static_cast<const Object*>(p)->handleIndex();
            generation_ = static_cast<const Object*>(p)->handleGeneration();
        }
    }
    template <typename U, typename = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const {
        if (generation_ == 0) return nullptr;
        return static_cast<T*>(Object::Resolve(index_, generation_));
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return index_ == o.index_ && generation_ == o.generation_; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    void reset() { index_ = generation_ = 0; }

private:
    uint32_t index_ = 0;
    uint32_t generation_ = 0;  // 0 never names a live object
};

}  // namespace platform
