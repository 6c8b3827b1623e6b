/*
 * Holds the product's identifier and pages and builds store links. Load reads a JSON file and
 * hands its text to Parse, which writes into the shared object from Current. The link functions
 * are plain string work; of them only StoreWebLink, and MarketToWeb through it, reads the
 * settings.
 */
#include "state/ProductSettings.h"

#include <nlohmann/json.hpp>

#include "platform/content/content.h"
#include "platform/core/log.h"

namespace VelmorGameSet {

ProductSettings& ProductSettings::Current() {
    // Built on the first call, so it is ready when MyGlobalValues resets its fields during static
    // start-up.
    static ProductSettings s;
    return s;
}

bool ProductSettings::Parse(const std::string& text, ProductSettings& out, std::string& error) {
    // With exceptions turned off, broken text comes back as a discarded value, which is tested
    // next.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "expected a JSON object";
        return false;
    }
    // Keys are read into a copy, so one bad value leaves out as it was, and an absent key keeps
    // its current value.
    ProductSettings s = out;
    for (auto [key, field] : {std::pair{"applicationId", &s.applicationId}, std::pair{"developerPage", &s.developerPage},
                              std::pair{"privacyPolicy", &s.privacyPolicy},
                              std::pair{"storeWebPage", &s.storeWebPage}}) {
        if (!j.contains(key)) continue;
        if (!j[key].is_string() || j[key].get<std::string>().empty()) {
            error = std::string(key) + ": expected a non-empty string";
            return false;
        }
        *field = j[key].get<std::string>();
    }
    out = s;
    return true;
}

bool ProductSettings::Load(const std::string& path) {
    std::string text, why;
    if (!platform::ReadContentFile(path, text, why, kMaxFileBytes)) {
        platform::LogWarning("Product settings: " + path + ": " + why + "; using the built-in values");
        return false;
    }
    std::string error;
    if (!Parse(text, Current(), error)) {
        platform::LogError("Product settings: " + path + ": " + error + "; using the built-in values");
        return false;
    }
    return true;
}

std::string StoreLink(const std::string& applicationId) { return "market://details?id=" + applicationId; }

std::string StoreWebLink(const std::string& applicationId) {
    return ProductSettings::Current().storeWebPage + applicationId;
}

std::string MarketToWeb(const std::string& url) {
    static const std::string prefix = "market://details?id=";
    // Only a match at the very start counts; other links come back unchanged.
    if (url.rfind(prefix, 0) != 0) return url;
    return StoreWebLink(url.substr(prefix.size()));
}

std::string WithLanguageAndCountry(const std::string& page) {
    // A page that already has a query is extended with "&"; otherwise "?" starts one.
    return page + (page.find('?') == std::string::npos ? "?" : "&") + "hl=en&gl=US";
}

}  // namespace VelmorGameSet
