// The parking scene on the shipped content, loaded on a chosen level with a chosen car.
#pragma once

#include <string>

#include "integration/content_fixture.h"
#include "parking/MyParkingPlayer.h"
#include "parking/ParkingGameManager.h"
#include "platform/core/time.h"
#include "platform/store/settings_store.h"
#include "platform/ui/ui_text.h"
#include "state/MyGlobalValues.h"
#include "state/StoredKeys.h"

namespace parkingtest {

using namespace platform;
using namespace VelmorGameSet;
using contenttest::kFrame;

class ParkingTest : public contenttest::ContentTest {
protected:
    ParkingGameManager* manager = nullptr;

    // Loads "Parking" on `level` with car `car` as a level card would; true once its first frame ran.
    bool OpenParking(int level, int car = 0) {
        MyGlobalValues::isRacingMode = false;
        MyGlobalValues::selectedMap = level;
        SettingsStore::Current().SetInt(Keys::SelectedCar, car);
        return LoadParking();
    }
    // Loads "Parking" afresh; true once the new scene's manager has placed its car.
    bool LoadParking() {
        ParkingGameManager* old = ParkingGameManager::Instance.get();
        engine->LoadSceneAsync("Parking");
        return WaitForParking(old);
    }
    // Runs frames until a manager other than `old` has placed its car (a reload under way).
    bool WaitForParking(const ParkingGameManager* old) {
        const int frames = RunUntil(
            [this, old] {
                ParkingGameManager* m = ParkingGameManager::Instance.get();
                return engine->activeSceneName() == "Parking" && m && m != old && m->player;
            },
            120);
        manager = ParkingGameManager::Instance.get();
        return frames >= 0 && manager;
    }
    std::string Text(const std::string& path) const {
        Node* n = At(path);
        auto* t = n ? n->GetComponent<UiText>() : nullptr;
        return t ? t->text : "<missing " + path + ">";
    }
    std::string Title() const { return Text("/ParkingUI/GameoverCanvas/GameoverPanel/Title"); }
    std::string Hits() const { return Text("/ParkingUI/HUDCanvas/HitText"); }
    bool PanelShown() const { return At("/ParkingUI/GameoverCanvas/GameoverPanel")->activeInHierarchy(); }
    bool NextShown() const {
        return At("/ParkingUI/GameoverCanvas/GameoverPanel/NextBtn")->activeInHierarchy();
    }
    int Wallet() const { return SettingsStore::Current().GetInt(Keys::TotalEarning); }
    MyParkingPlayer* Player() const {
        Node* car = manager ? manager->player.get() : nullptr;
        return car ? car->GetComponent<MyParkingPlayer>() : nullptr;
    }
};

}  // namespace parkingtest
