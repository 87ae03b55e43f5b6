/*
 * Computes MD5 digests in three steps. Md5Init sets the starting state, Md5Update gathers input
 * into 64-byte blocks and runs transform on each full one, and Md5Final pads, appends the bit
 * length and writes out the state. The bit count in count[] gives both the total length and,
 * through its low bits, how many bytes wait in the buffer, so the buffer's fill is never stored on
 * its own. Md5 runs all three steps over one string, and Md5Digest keeps that digest together with
 * its hexadecimal text.
 */
#include "wlib/md5.h"

#include "wlib/hex_text.h"

#include <cstring>

namespace {

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Left-rotation amounts per round (four per round, repeated).
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// Every shift in kShift lies between 4 and 23, so neither shift here is ever by 32.
uint32_t rotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

uint32_t readLittleEndian(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void writeLittleEndian(uint32_t value, uint8_t* p) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Mixes one 64-byte block into the state. Each round of 16 steps uses its own function and reads
// the sixteen input words in its own order. The result is then added to the state it started from.
void transform(uint32_t state[4], const uint8_t block[64]) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = readLittleEndian(block + 4 * i);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int step = 0; step < 64; ++step) {
    const int round = step / 16;
    uint32_t f;
    int word;
    switch (round) {
      case 0: f = (b & c) | (~b & d); word = step; break;
      case 1: f = (b & d) | (c & ~d); word = (5 * step + 1) % 16; break;
      case 2: f = b ^ c ^ d; word = (3 * step + 5) % 16; break;
      default: f = c ^ (b | ~d); word = (7 * step) % 16; break;
    }
    const uint32_t next = b + rotateLeft(a + f + kSine[step] + x[word], kShift[round][step % 4]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

void Md5Init(Md5Context* context) {
  context->count[0] = context->count[1] = 0;
  context->state[0] = 0x67452301;
  context->state[1] = 0xefcdab89;
  context->state[2] = 0x98badcfe;
  context->state[3] = 0x10325476;
}

void Md5Update(Md5Context* context, const void* bytes, size_t count) {
  const uint8_t* input = static_cast<const uint8_t*>(bytes);
  // The bytes waiting in the buffer are the byte count modulo 64: after 100 bytes, count is 800
  // bits, 800 >> 3 is 100, and 100 & 63 leaves 36.
  size_t used = (context->count[0] >> 3) & 63;
  // The sum is taken in 64 bits so that a carry out of the low word reaches count[1].
  const uint64_t bits = (uint64_t(context->count[1]) << 32 | context->count[0]) + uint64_t(count) * 8;
  context->count[0] = static_cast<uint32_t>(bits);
  context->count[1] = static_cast<uint32_t>(bits >> 32);
  while (count > 0) {
    const size_t take = count < 64 - used ? count : 64 - used;
    std::memcpy(context->buffer + used, input, take);
    used += take;
    input += take;
    count -= take;
    if (used == 64) {
      transform(context->state, context->buffer);
      used = 0;
    }
  }
}

void Md5Final(uint8_t digest[16], Md5Context* context) {
  uint8_t length[8];
  // The length is captured before padding, because Md5Update adds the padding to the count.
  writeLittleEndian(context->count[0], length);
  writeLittleEndian(context->count[1], length + 4);
  const size_t used = (context->count[0] >> 3) & 63;
  // Padding ends the data 8 bytes short of a block boundary. With 36 bytes waiting it adds 20, so
  // the 8 length bytes close that block. With 60 waiting it adds 60, filling two blocks.
  const size_t padding = used < 56 ? 56 - used : 120 - used;
  static const uint8_t kPadding[64] = {0x80};
  Md5Update(context, kPadding, padding);
  Md5Update(context, length, 8);
  for (int i = 0; i < 4; ++i) writeLittleEndian(context->state[i], digest + 4 * i);
  // The context is unusable afterwards until Md5Init runs again.
  std::memset(context, 0, sizeof(*context));
}

Md5Hash Md5(std::string_view bytes) {
  Md5Context context;
  Md5Init(&context);
  Md5Update(&context, bytes.data(), bytes.size());
  Md5Hash digest;
  Md5Final(digest.data(), &context);
  return digest;
}

std::string hexDigits(const uint8_t* bytes, size_t count) {
  return hexText(std::string_view(reinterpret_cast<const char*>(bytes), count));
}

// Always succeeds. GetHex gives the digits from the first call on.
bool Md5Digest::Set(std::string_view text) {
  digest_ = Md5(text);
  hex_ = hexDigits(digest_.data(), digest_.size());
  valid_ = true;
  return true;
}
