// The saved-settings keys: fixed texts, exactly as they are stored, and the helpers for keys
// built from an index and a suffix ("0CarUnlock", "12ParkingLevelUnlock").
#pragma once

#include <string>
#include <string_view>

namespace VelmorGameSet::Keys {

// Menu set A
inline constexpr const char* TotalEarning = "TotalEarning";
inline constexpr const char* SelectedCar = "SelectedCar";
inline constexpr const char* CarUnlockSuffix = "CarUnlock";
inline constexpr const char* AllVehicles = "AllVehicles";
inline constexpr const char* LevelUnlockSuffix = "LevelUnlock";
inline constexpr const char* ParkingLevelUnlockSuffix = "ParkingLevelUnlock";
inline constexpr const char* AllLevels = "AllLevels";
inline constexpr const char* UnlockAll = "UnlockAll";
inline constexpr const char* RemoveAdsShowStatus = "RemoveAdsShowStatus";
inline constexpr const char* AllVehiclesShowStatus = "AllVehiclesShowStatus";
inline constexpr const char* AllLevelsShowStatus = "AllLevelsShowStatus";
inline constexpr const char* UnlockAllShowStatus = "UnlockAllShowStatus";
inline constexpr const char* TotalGoldEarned = "TotalGoldEarned";
inline constexpr const char* TotalGemEarned = "TotalGemEarned";
inline constexpr const char* Doublecash = "Doublecash";
inline constexpr const char* QualityValue = "QualityValue";
inline constexpr const char* SetSound = "SetSound";
inline constexpr const char* SetMusic = "SetMusic";

// Menu set B
inline constexpr const char* TotalCoins = "TotalCoins";
inline constexpr const char* TotalDiamonds = "TotalDiamonds";
inline constexpr const char* PlayerName = "PlayerName";
inline constexpr const char* VehicleLockStatusSuffix = "VehicleLockStatus";
inline constexpr const char* SelectedVehicle = "SelectedVehicle";
inline constexpr const char* AllCars = "AllCars";
inline constexpr const char* AllLvls = "AllLvls";
inline constexpr const char* SoundStatus = "SoundStatus";
inline constexpr const char* MusicStatus = "MusicStatus";
inline constexpr const char* GraphicsStatus = "GraphicsStatus";
inline constexpr const char* CtrlsStatus = "CtrlsStatus";
inline constexpr const char* CamsStatus = "CamsStatus";

// The race scene
inline constexpr const char* isAutoRace = "isAutoRace";
inline constexpr const char* isTiltCtrl = "isTiltCtrl";
inline constexpr const char* BestTime = "BestTime";

// Adverts, prompts and tools
inline constexpr const char* RemoveAds = "RemoveAds";
inline constexpr const char* isRate = "isRate";
inline constexpr const char* RateUs = "RateUs";
inline constexpr const char* isRateDone = "isRateDone";
inline constexpr const char* PPAccept = "PPAccept";
inline constexpr const char* ScreenshotIndex = "ScreenshotIndex";

// The index in decimal, without leading zeros or separators, then the suffix.
std::string Indexed(int index, std::string_view suffix);
inline std::string CarUnlock(int i) { return Indexed(i, CarUnlockSuffix); }
inline std::string LevelUnlock(int i) { return Indexed(i, LevelUnlockSuffix); }
inline std::string ParkingLevelUnlock(int i) { return Indexed(i, ParkingLevelUnlockSuffix); }
inline std::string VehicleLockStatus(int i) { return Indexed(i, VehicleLockStatusSuffix); }

}  // namespace VelmorGameSet::Keys

namespace VelmorGameSet {

// The first-run pattern: write `value` when the key was never written; then read the key.
int FirstRunInt(std::string_view key, int value);
float FirstRunFloat(std::string_view key, float value);
std::string FirstRunString(std::string_view key, std::string_view value);
// a + b held to the int range (a wallet never wraps round).
int SaturatingAdd(int a, int b);
// Read-modify-write of a counter in one step, saturating at the int range; returns the new value.
int AddToCounter(std::string_view key, int delta);
// Doubles a counter (saturating); returns the new value.
int DoubleCounter(std::string_view key);

}  // namespace VelmorGameSet
