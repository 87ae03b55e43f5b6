/*
 * Builds the update, home and FAQ page addresses from the fixed site, the update server setting,
 * the interface language and a hash of the machine identity.
 */
#include "core/web_addresses.h"

#include <cstdio>

#include "core/brisvane_app.h"
#include "core/machine_identity.h"
#include "wlib/crc32.h"

namespace {

// Language codes are ASCII; the fold never depends on the process locale.
std::string lowerCase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

// Integer division drops the lower six digits; 12034218 gives 12.
int32_t getMajorVersion() { return theApp.getVersionNumber() / 1000000; }

uint32_t getInstallationNumber() { return StringCrc32(getWindowsProductId()); }

std::string formatUpdatePageUrl(const std::string& server, const std::string& language, int32_t version,
                                uint32_t installationNumber) {
  char tail[48];
  // At most 29 characters plus the terminator, so 48 bytes never truncate; version 12 with number
  // 0xab gives "_v12.htm?id=000000ab".
  std::snprintf(tail, sizeof tail, "_v%d.htm?id=%08x", static_cast<int>(version),
                static_cast<unsigned>(installationNumber));
  // With an empty language, the page name follows the slash directly: "<server>/_v12.htm?id=…".
  return server + "/" + language + tail;
}

std::string getUpdatePageUrl(int32_t version, bool noLanguage) {
  return formatUpdatePageUrl(theApp.settings.getUpdateServerUrl(), noLanguage ? std::string() : getUILanguage(),
                             version, getInstallationNumber());
}

std::string getWebSiteUrl() { return kWebSiteUrl; }

std::string formatHomePageUrl(const std::string& site, const std::string& language) {
  const std::string code = lowerCase(language);
  // Only "en", in any case, maps to index.htm; "DE" gives "/index_de.htm".
  if (code == "en") return site + "/index.htm";
  return site + "/index_" + code + ".htm";
}

std::string formatFaqPageUrl(const std::string& site, const std::string& language) {
  return site + "/" + lowerCase(language) + "_faq.htm";
}

std::string getHomePageUrl() { return formatHomePageUrl(kWebSiteUrl, getUILanguage()); }

std::string getFaqPageUrl() { return formatFaqPageUrl(kWebSiteUrl, getUILanguage()); }
