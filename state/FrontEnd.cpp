/*
 * Keeps the running front end in one function-local static, None until it is set, which Get and
 * Set share.
 */
#include "state/FrontEnd.h"

namespace VelmorGameSet {

namespace {
FrontEnd& Current() {
    static FrontEnd f = FrontEnd::None;
    return f;
}
}  // namespace

FrontEnd RunningFrontEnd::Get() { return Current(); }
void RunningFrontEnd::Set(FrontEnd f) { Current() = f; }

std::string_view RunningFrontEnd::Name(FrontEnd f) {
    switch (f) {
        case FrontEnd::A: return "a";
        case FrontEnd::B: return "b";
        // None and values outside the enum both end at the text below.
        case FrontEnd::None: break;
    }
    return "none";
}

}  // namespace VelmorGameSet
