/*
 * Turns immediate-mode calls into draw commands queued on the UI system. Each rectangle is
 * multiplied by the GUI scale in force when the call is made, so SetScale or AutoResize has to
 * come before the labels and boxes it should affect. Without a UI system, drawing calls log a
 * warning and do nothing.
 */
#include "platform/ui/gui.h"

#include <cmath>
#include <string>

#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/ui/ui_system.h"

namespace platform {
namespace {

UiSystem* System(const char* what) {
    UiSystem* ui = UiSystem::Ensure();
    if (!ui) LogWarning(std::string("Gui.") + what + ": no engine is running");
    return ui;
}

UiRect Scaled(const UiRect& r, Vec2 s) {
    return UiRect{r.x * s.x, r.y * s.y, r.width * s.x, r.height * s.y};
}

}  // namespace

void Gui::Label(const UiRect& rect, std::string_view text, const GuiStyle& style) {
    UiSystem* ui = System("Label");
    if (!ui || text.empty()) return;
    const Vec2 s = ui->guiScale();
    UiDrawCommand cmd;
    cmd.kind = UiDrawCommand::Kind::Text;
    cmd.rect = Scaled(rect, s);
    cmd.color = style.color;
    cmd.text = std::string(text);
    // The vertical scale alone sets the font size; abs keeps a mirrored layout, whose scale is
    // negative, from asking for a negative size.
    cmd.fontSize = style.fontSize * std::abs(s.y);
    cmd.alignment = style.alignment;
    cmd.wrap = style.wrap;
    ui->AddGuiCommand(std::move(cmd));
}

void Gui::Box(const UiRect& rect, Color color) {
    UiSystem* ui = System("Box");
    if (!ui) return;
    UiDrawCommand cmd;
    cmd.kind = UiDrawCommand::Kind::Rect;
    cmd.rect = Scaled(rect, ui->guiScale());
    cmd.color = color;
    ui->AddGuiCommand(std::move(cmd));
}

void Gui::SetScale(Vec2 scale) {
    if (!std::isfinite(scale.x) || !std::isfinite(scale.y)) {
        LogWarning("Gui.SetScale: scale is not a number; ignored");
        return;
    }
    if (UiSystem* ui = System("SetScale")) ui->SetGuiScale(scale);
}

Vec2 Gui::scale() {
    UiSystem* ui = UiSystem::Current();
    return ui ? ui->guiScale() : Vec2(1, 1);
}

void Gui::AutoResize(int width, int height) {
    if (width <= 0 || height <= 0) {
        LogWarning("Gui.AutoResize: layout size must be positive");
        return;
    }
    // A 1280 x 800 layout on a 1920 x 1200 screen gives (1.5, 1.5). The casts keep the division
    // from dropping the fraction.
    SetScale(Vec2(static_cast<float>(Application::screenWidth()) / static_cast<float>(width),
                  static_cast<float>(Application::screenHeight()) / static_cast<float>(height)));
}

}  // namespace platform
