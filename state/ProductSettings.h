// Product settings: the application identifier and the maker's links. They live in
// content/product.json so a release can change them without touching code.
#pragma once

#include <string>

namespace VelmorGameSet {

struct ProductSettings {
    std::string applicationId = "com.velmor.offroad";
    std::string developerPage = "https://play.google.com/store/apps/dev?id=velmor-studio";
    std::string privacyPolicy = "https://velmor-studio.example/privacy-policy";

    // The settings in use (defaults until Load succeeds).
    static ProductSettings& Current();
    // Reads a JSON object with the keys above; unknown keys are ignored. False (and a log
    // line) when the file is missing or malformed; the defaults then stay.
    static bool Load(const std::string& path);
    static bool Parse(const std::string& text, ProductSettings& out, std::string& error);
};

// "market://details?id=" followed by the identifier.
std::string StoreLink(const std::string& applicationId);
// The page with the query parameters hl=en and gl=US added.
std::string WithLanguageAndCountry(const std::string& page);

}  // namespace VelmorGameSet
