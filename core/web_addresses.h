// The addresses of the program's web pages and of its update pages. The
// update server's base address is the setting UpdateServerUrl; the web
// site's is fixed. Every address is returned whole, never cut.
#pragma once

#include <cstdint>
#include <string>

inline constexpr char kWebSiteUrl[] = "https://www.brisvane.example";

// The program's version number / 1,000,000.
int32_t getMajorVersion();

// The number that tells the update server one installation from another:
// a hash of the computer's identity, so no system id leaves the computer.
uint32_t getInstallationNumber();

// "<server>/<language>_v<version>.htm?id=<installation number, 8 hex digits>"
// with the interface language code (such as "EN"), or with the empty text
// when `noLanguage`.
std::string getUpdatePageUrl(int32_t version, bool noLanguage);
// The same from its parts.
std::string formatUpdatePageUrl(const std::string& server, const std::string& language, int32_t version,
                                uint32_t installationNumber);

std::string getWebSiteUrl();
// "<site>/index.htm" for English, else "<site>/index_<code>.htm" with the
// interface language code in lower case.
std::string getHomePageUrl();
// "<site>/<code>_faq.htm", the code in lower case, English included.
std::string getFaqPageUrl();
std::string formatHomePageUrl(const std::string& site, const std::string& language);
std::string formatFaqPageUrl(const std::string& site, const std::string& language);
