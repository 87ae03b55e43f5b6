// HmacMd5: the keyed hash HMAC-MD5 of RFC 2104 (block 64 bytes, output 16),
// used by AUTH CRAM-MD5 and the portable device id.
#pragma once

#include <string_view>

#include "wlib/md5.h"

// A key longer than 64 bytes is replaced by its MD5 digest first.
Md5Hash HmacMd5(std::string_view data, std::string_view key);
