/*
 * Packs and unpacks the page's stored files as single Brotli streams. Compression is one call into
 * a buffer sized by the encoder's own bound. Decompression feeds the decoder 4,096-byte slices of
 * the input, collects output through a 4,096-byte buffer, and checks the decoder's result after
 * each pass to tell a finished stream from one that is truncated, corrupt or followed by extra
 * bytes.
 */
#include "desktop/brotli.hpp"

#include <array>
#include <memory>

#include <brotli/decode.h>
#include <brotli/encode.h>

namespace desktop {

std::string brotli_compress(std::string_view bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  size_t out_size = out.size();
  // When the encoder's bound comes back as zero, a 16-byte buffer is used so the encoder still has
  // somewhere to write.
  if (out.empty()) out.resize(out_size = 16);
  const bool ok = BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                                        reinterpret_cast<const uint8_t*>(bytes.data()), &out_size,
                                        reinterpret_cast<uint8_t*>(out.data()));
  // A failed encode returns an empty string; on success the buffer shrinks to the size actually
  // written.
  if (!ok) return {};
  out.resize(out_size);
  return out;
}

base::Result<std::string> brotli_decompress(std::span<const std::uint8_t> stream) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::unexpected("brotli decoder could not be created");

  std::string out;
  out.reserve(stream.size());
  std::array<uint8_t, 4096> buffer{};
  const uint8_t* next_in = stream.data();
  // avail_in starts at zero, so the first pass loads the first slice; a 10,000-byte stream goes in
  // as 4,096, 4,096 and 1,808 bytes.
  size_t avail_in = 0;
  size_t offset = 0;
  for (;;) {
    if (avail_in == 0 && offset < stream.size()) {
      const size_t chunk = std::min<size_t>(4096, stream.size() - offset);
      next_in = stream.data() + offset;
      avail_in = chunk;
      offset += chunk;
    }
    uint8_t* next_out = buffer.data();
    size_t avail_out = buffer.size();
    const auto result = BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    // Whatever the decoder wrote on this pass is kept before its result is looked at.
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - avail_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // The stream ended but input remains, either unread in this slice or not yet sliced.
        if (avail_in != 0 || offset < stream.size()) return std::unexpected("brotli stream has trailing bytes");
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        // With every slice already handed over, a request for more input means the stream stops
        // early; an empty input lands here on the first pass.
        if (offset >= stream.size()) return std::unexpected("brotli stream is truncated");
        break;
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return std::unexpected(std::string("brotli stream is corrupt: ") +
                               BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state.get())));
    }
  }
}

}  // namespace desktop
