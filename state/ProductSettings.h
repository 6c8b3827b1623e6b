// Product settings: the application identifier and the maker's links. They live in
// content/product.json so a release can change them without touching code.
#pragma once

#include <cstddef>
#include <string>

namespace VelmorGameSet {

struct ProductSettings {
    std::string applicationId = "com.velmor.offroad";
    std::string developerPage = "https://play.google.com/store/apps/dev?id=velmor-studio";
    std::string privacyPolicy = "https://velmor-studio.example/privacy-policy";
    // The store's web page for an application: this prefix followed by the identifier. Used where
    // a store link must open in a browser (desktop, the star-rating panel).
    std::string storeWebPage = "https://play.google.com/store/apps/details?id=";

    // The settings in use (defaults until Load succeeds).
    static ProductSettings& Current();
    // Reads a JSON object with the keys above; unknown keys are ignored. False (and one log line)
    // when the file is missing, not a regular file, larger than kMaxFileBytes or malformed; the
    // values in use then stay.
    static bool Load(const std::string& path);
    static constexpr std::size_t kMaxFileBytes = 64 * 1024;
    static bool Parse(const std::string& text, ProductSettings& out, std::string& error);
};

// "market://details?id=" followed by the identifier.
std::string StoreLink(const std::string& applicationId);
// The store's web page of the application (storeWebPage followed by the identifier).
std::string StoreWebLink(const std::string& applicationId);
// A "market://details?id=X" link as the store's web page of X; other links unchanged.
std::string MarketToWeb(const std::string& url);
// The page with the query parameters hl=en and gl=US added.
std::string WithLanguageAndCountry(const std::string& page);

}  // namespace VelmorGameSet
