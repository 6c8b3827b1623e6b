/*
 * Saves numbered screenshots and keeps the next number in the settings store. OnCreate has to run
 * first, since it settles the folder and the number that NextPath joins into a path. Capture
 * advances and stores the number only after a successful save, and quitting stores it once more.
 * The folder is fixed at creation, while imageName is read at each capture.
 */
#include "tools/TakeScreenshot.h"

#include <filesystem>
#include <system_error>

#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/store/settings_store.h"
#include "state/StoredKeys.h"

namespace VelmorGameSet {

using namespace platform;
namespace fs = std::filesystem;

namespace {

// The folder of the settings store: where the game keeps what it writes.
fs::path DataFolder() {
    const std::string& store = SettingsStore::Current().path();
    if (store.empty()) return {};
    return fs::path(store).parent_path();
}

std::string WithSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace

void TakeScreenshot::OnCreate() {
    SettingsStore& store = SettingsStore::Current();
    if (resetIndex) store.SetInt(Keys::ScreenshotIndex, 0);

    fs::path dir = customPath.empty() ? DataFolder() : fs::path(customPath);
    // With a data folder of /data, a customPath of "shots" gives /data/shots/. An absolute
    // customPath is used as it is, and without a data folder a relative one stays relative to the
    // working folder.
    if (dir.is_relative() && !customPath.empty()) {
        const fs::path data = DataFolder();
        if (!data.empty()) dir = data / dir;
    }
    folder_ = dir.empty() ? std::string() : WithSlash(dir.string());
    if (!folder_.empty()) {
        std::error_code ec;
        fs::create_directories(dir, ec);
        // A failure is only logged: folder_ stays set, and later captures still try to write
        // there.
        if (ec) LogError("Screenshot folder '" + folder_ + "' could not be created: " + ec.message());
    }

    const int stored = store.GetInt(Keys::ScreenshotIndex);
    // The stored number replaces any index set on the component; zero, as after a reset, or a
    // negative number starts at 1.
    index = stored > 0 ? stored : 1;
}

void TakeScreenshot::Fly(float dt) {
    Node* n = node();
    const bool fast = Input::GetKey(Key::LeftShift);
    // Scaling by dt keeps the speed independent of the frame rate. Shift multiplies only the
    // forward and backward steps.
    const float step = moveSpeed * dt;
    if (Input::GetKey(Key::W)) n->SetPosition(n->position() + n->forward() * (fast ? step * 4.0f : step));
    if (Input::GetKey(Key::S)) n->SetPosition(n->position() - n->forward() * (fast ? step * 4.0f : step));
    // A wins when A and D are held together, whereas W and S both apply and cancel out.
    if (Input::GetKey(Key::A))
        n->SetPosition(n->position() - n->right() * step);
    else if (Input::GetKey(Key::D))
        n->SetPosition(n->position() + n->right() * step);
}

void TakeScreenshot::OnUpdate() {
    // The fly keys are the car's keys too: they belong to development runs only.
    if (controlable && Application::isEditor()) Fly(Time::deltaTime());
}

void TakeScreenshot::OnLateUpdate() {
    if (Input::GetKeyDown(Key::L)) Capture();
}

std::string TakeScreenshot::NextPath() const {
    return folder_ + imageName + std::to_string(index) + ".png";
}

bool TakeScreenshot::Capture() {
    const std::string path = NextPath();
    if (!Application::CaptureScreenshot(path, resolution)) {
        // The number stays free for the next capture that works.
        LogError("Screenshot not saved: " + path);
        return false;
    }
    LogWarning("Screenshot saved: " + folder_ + " --- " + imageName + std::to_string(index));
    // Stops at the largest int instead of overflowing; from there on the same file name is used
    // again.
    if (index < 2147483647) ++index;
    SettingsStore::Current().SetInt(Keys::ScreenshotIndex, index);
    return true;
}

void TakeScreenshot::OnApplicationQuit() {
    SettingsStore::Current().SetInt(Keys::ScreenshotIndex, index);
}

}  // namespace VelmorGameSet
