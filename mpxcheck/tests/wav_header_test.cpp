// The one WAV header parser, fed byte by byte as a file and as a stream: what it finds in each
// chunk layout, and the reason it gives for each fault, worded for a file or for a stream.
#include "reading/wav_header.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check_error.h"

namespace mpxcheck {

namespace {

using Bytes = std::vector<unsigned char>;

void put(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

void put_le(Bytes& out, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// A chunk declaring `declared_size` bytes that holds `actual_size` zero bytes (and its pad byte).
Bytes chunk(const std::string& id, std::uint32_t declared_size, std::size_t actual_size) {
  Bytes out;
  put(out, id);
  put_le(out, declared_size, 4);
  out.resize(out.size() + actual_size + (actual_size & 1), 0);
  return out;
}

// A format chunk: `tag` 1 integer PCM, 3 float, 0xFFFE extensible (of `subformat`), at 192 kHz.
Bytes fmt(unsigned tag, unsigned channels, unsigned bits, unsigned block_align = 0,
          unsigned subformat = 1, std::uint32_t size = 0) {
  if (block_align == 0) block_align = channels * bits / 8;
  if (size == 0) size = tag == 0xFFFE ? 40 : 16;
  Bytes out;
  put(out, "fmt ");
  put_le(out, size, 4);
  put_le(out, tag, 2);
  put_le(out, channels, 2);
  put_le(out, 192000, 4);
  put_le(out, 192000 * block_align, 4);
  put_le(out, block_align, 2);
  put_le(out, bits, 2);
  if (size >= 18) put_le(out, size - 18, 2);  // cbSize
  if (size >= 40) {
    put_le(out, bits, 2);  // valid bits
    put_le(out, 0, 4);     // channel mask
    put_le(out, subformat, 2);
    put(out, std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14));
  }
  out.resize(8 + size + (size & 1), 0);
  return out;
}

const Bytes pcm24_stereo = fmt(1, 2, 24);

Bytes riff(const std::string& form, const std::vector<Bytes>& chunks) {
  Bytes out;
  put(out, form);
  put_le(out, 0xFFFFFFFF, 4);
  put(out, "WAVE");
  for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
  return out;
}

Bytes ds64(std::uint64_t data_bytes) {
  Bytes out;
  put(out, "ds64");
  put_le(out, 28, 4);
  put_le(out, 0, 8);  // RIFF size
  put_le(out, data_bytes, 8);
  put_le(out, 0, 8);  // sample count
  put_le(out, 0, 4);  // table length
  return out;
}

// What the parser made of the bytes: the header and the data bytes a file of them holds, or the
// reason it refused them.
struct Outcome {
  std::optional<WavHeader> header;
  std::uint64_t data_bytes = 0;   // in a file of the bytes; not set for a stream
  std::uint64_t bytes_taken = 0;  // from the source by the parser
  std::string error;
};

// Delivers `bytes` three at a time, as a pipe may, so that fields are split across reads.
Outcome parse(const Bytes& bytes, WavInput input) {
  Outcome outcome;
  const ByteSource source = [&](std::span<unsigned char> buffer) {
    const std::size_t count =
        std::min<std::size_t>({buffer.size(), 3, bytes.size() - outcome.bytes_taken});
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(outcome.bytes_taken), count,
                buffer.begin());
    outcome.bytes_taken += count;
    return count;
  };
  try {
    outcome.header = read_wav_header(source, input);
    if (input == WavInput::file)
      outcome.data_bytes = data_bytes_in_file(*outcome.header, bytes.size());
  } catch (const CheckError& error) {
    outcome.header.reset();
    outcome.error = error.what();
  }
  return outcome;
}

struct HeaderCase {
  std::string name;
  Bytes bytes;
  std::string file_error;        // part of the reason a file of the bytes is refused; empty: read
  std::string stream_error;      // the same for a stream of them
  std::uint64_t data_bytes = 0;  // a file's, when it is read
  std::string container = "WAV";
};

const std::vector<HeaderCase> header_cases = {
    // Complete file, with an odd-sized chunk (padded) before the data.
    {"complete", riff("RIFF", {pcm24_stereo, chunk("LIST", 5, 5), chunk("data", 12, 12)}), "", "",
     12},
    // A chunk after the data: the samples end where the data chunk says, not at the file's end.
    {"list_after_data", riff("RIFF", {pcm24_stereo, chunk("data", 12, 12), chunk("LIST", 30, 30)}),
     "", "", 12},
    // Data chunk declares more than the file holds; a stream's lengths are not used.
    {"short_data", riff("RIFF", {pcm24_stereo, chunk("data", 4000, 100)}),
     "truncated: the data chunk declares 4000 bytes but only 100 follow", ""},
    // Cut off before the data chunk.
    {"no_data", riff("RIFF", {pcm24_stereo}), "truncated or damaged: no data chunk found",
     "the stream ended before its first sample"},
    // A chunk before the data claims to run past the end.
    {"long_chunk", riff("RIFF", {pcm24_stereo, chunk("JUNK", 1000000, 10)}),
     "truncated or damaged: no data chunk found",
     "the stream ended inside a chunk before the samples"},
    // Cut off inside the format chunk.
    {"cut_in_format",
     [] {
       Bytes b = riff("RIFF", {pcm24_stereo});
       b.erase(b.end() - 4, b.end());
       return b;
     }(),
     "truncated or damaged: no data chunk found", "the stream ended inside its format chunk"},
    // Streamed RIFF: a size left at zero or at 0xFFFFFFFF runs to the end of the file.
    {"streamed", riff("RIFF", {pcm24_stereo, chunk("data", 0, 64)}), "", "", 64},
    {"streamed_all_ones", riff("RIFF", {pcm24_stereo, chunk("data", 0xFFFFFFFF, 66)}), "", "", 66},
    // RF64: the real data size sits in ds64.
    {"rf64_complete", riff("RF64", {ds64(64), pcm24_stereo, chunk("data", 0xFFFFFFFF, 64)}), "",
     "", 64, "RF64"},
    {"rf64_short", riff("RF64", {ds64(6400), pcm24_stereo, chunk("data", 0xFFFFFFFF, 64)}),
     "declares 6400 bytes", "", 0, "RF64"},
    // Without ds64 a file's data size is unknown; a stream does not need it.
    {"rf64_without_ds64", riff("RF64", {pcm24_stereo, chunk("data", 0xFFFFFFFF, 64)}),
     "RF64 file without a ds64 chunk giving the data size", "", 0, "RF64"},
    // A ds64 chunk too short for its own fields: the data size must not be read from the bytes
    // of the next chunk.
    {"rf64_ds64_shorter_than_its_fields",
     riff("RF64", {chunk("ds64", 8, 8), pcm24_stereo, chunk("data", 0xFFFFFFFF, 64)}),
     "the ds64 chunk holds 8 bytes, fewer than the 28", "the ds64 chunk holds 8 bytes"},
    // The same with room for the data size but not for the sample count and table length.
    {"rf64_ds64_without_table_length",
     riff("RF64", {chunk("ds64", 24, 24), pcm24_stereo, chunk("data", 0xFFFFFFFF, 64)}),
     "malformed: the ds64 chunk holds 24 bytes", "malformed: the ds64 chunk holds 24 bytes"},
    // The extensible header, its subformat integer PCM or float.
    {"extensible_pcm", riff("RIFF", {fmt(0xFFFE, 2, 24, 0, 1), chunk("data", 12, 12)}), "", "", 12,
     "WAV (extensible)"},
    {"extensible_float", riff("RIFF", {fmt(0xFFFE, 1, 64, 0, 3), chunk("data", 16, 16)}), "", "",
     16, "WAV (extensible)"},
    // An extensible tag in a format chunk too short to hold its subformat.
    {"extensible_short", riff("RIFF", {fmt(0xFFFE, 2, 24, 0, 1, 18), chunk("data", 12, 12)}),
     "malformed WAV file: an extensible format chunk of 18 bytes",
     "malformed WAV stream: an extensible format chunk of 18 bytes"},
    // A compressed format (Microsoft ADPCM, tag 2).
    {"adpcm", riff("RIFF", {fmt(2, 2, 4, 2048), chunk("data", 12, 12)}),
     "unsupported sample format (not PCM or float)",
     "unsupported sample format (not PCM or float)"},
    // An extensible header whose subformat is no PCM or float (ADPCM again).
    {"extensible_adpcm", riff("RIFF", {fmt(0xFFFE, 2, 16, 0, 2), chunk("data", 12, 12)}),
     "unsupported sample format (not PCM or float)",
     "unsupported sample format (not PCM or float)"},
    // 20 bits a sample: not a width we read.
    {"pcm_20_bits", riff("RIFF", {fmt(1, 2, 20, 6), chunk("data", 12, 12)}),
     "unsupported sample format", "unsupported sample format"},
    // A block align that is not the channels' samples: the frames would be read out of step.
    {"block_align", riff("RIFF", {fmt(1, 2, 24, 8), chunk("data", 16, 16)}),
     "malformed WAV file: 8 bytes a frame for 2 channels of 24 bits",
     "malformed WAV stream: 8 bytes a frame for 2 channels of 24 bits"},
    {"no_channels", riff("RIFF", {fmt(1, 0, 24, 0), chunk("data", 12, 12)}),
     "the file holds no channels", "the stream holds no channels"},
    // Format chunks of sizes no writer uses: too short for its fields, or large enough to ask for
    // memory.
    {"format_chunk_short", riff("RIFF", {chunk("fmt ", 14, 14), chunk("data", 12, 12)}),
     "malformed WAV file: a format chunk of 14 bytes",
     "malformed WAV stream: a format chunk of 14 bytes"},
    {"format_chunk_huge", riff("RIFF", {chunk("fmt ", 0x7FFFFFFF, 10), chunk("data", 12, 12)}),
     "malformed WAV file: a format chunk of 2147483647 bytes",
     "malformed WAV stream: a format chunk of 2147483647 bytes"},
    // The samples before any format.
    {"data_before_format", riff("RIFF", {chunk("data", 12, 12), pcm24_stereo}),
     "malformed WAV file: no format chunk before the samples",
     "malformed WAV stream: no format chunk before the samples"},
    // A rate too low for the subband, from the parser as from any header.
    {"rate_48k",
     [] {
       Bytes b = riff("RIFF", {pcm24_stereo, chunk("data", 12, 12)});
       b[12 + 8 + 4] = 0x80;  // 48000 = 0xBB80
       b[12 + 8 + 5] = 0xBB;
       b[12 + 8 + 6] = 0;
       return b;
     }(),
     "sample rate 48000 Hz is below 128000 Hz", "sample rate 48000 Hz is below 128000 Hz"},
    // Not WAVE at all.
    {"aiff",
     [] {
       Bytes b;
       put(b, "FORM");
       put_le(b, 4, 4);
       put(b, "AIFF");
       return b;
     }(),
     "not a WAV file (no RIFF/RF64 WAVE header)", "not a WAV stream (no RIFF/RF64 WAVE header)"},
    {"too_short", Bytes{'R', 'I', 'F', 'F'}, "not a WAV file (no RIFF/RF64 WAVE header)",
     "not a WAV stream (no RIFF/RF64 WAVE header)"},
    {"empty", Bytes{}, "not a WAV file (no RIFF/RF64 WAVE header)",
     "the stream is empty (no WAV header)"},
};

TEST(WavHeaderTest, ReadsEachLayoutAndNamesEachFault) {
  for (const HeaderCase& c : header_cases) {
    SCOPED_TRACE(c.name);
    for (const WavInput input : {WavInput::file, WavInput::stream}) {
      const bool file = input == WavInput::file;
      SCOPED_TRACE(file ? "as a file" : "as a stream");
      const Outcome outcome = parse(c.bytes, input);
      const std::string& error = file ? c.file_error : c.stream_error;
      if (!error.empty()) {
        EXPECT_NE(outcome.error.find(error), std::string::npos) << outcome.error;
        continue;
      }
      ASSERT_TRUE(outcome.header) << outcome.error;
      const WavHeader& header = *outcome.header;
      EXPECT_EQ(header.format.container, c.container);
      EXPECT_EQ(header.frame_bytes, header.format.channel_count * header.encoding.bytes);
      // The parser stops at the first sample: a pipe's samples are left for the reader.
      EXPECT_EQ(outcome.bytes_taken, header.data_offset);
      const std::uint64_t data_begins =
          std::search(c.bytes.begin(), c.bytes.end(), std::begin("data"), std::end("data") - 1) -
          c.bytes.begin() + 8;
      EXPECT_EQ(header.data_offset, data_begins);
      if (file) {
        EXPECT_EQ(outcome.data_bytes, c.data_bytes);
      } else {
        EXPECT_FALSE(header.data_bytes);
      }
    }
  }
}

// What a format chunk gives: the encoding the converter needs and the names the report prints.
TEST(WavHeaderTest, FormatOfEachSampleFormat) {
  struct Case {
    std::string name;
    Bytes format;
    std::string sample_format;
    int integer_bits;
    SampleEncoding encoding;
  };
  const std::vector<Case> cases = {
      {"8-bit integer", fmt(1, 2, 8), "8-bit integer", 8, {1, false}},
      {"16-bit integer", fmt(1, 2, 16), "16-bit integer", 16, {2, false}},
      {"24-bit integer", fmt(1, 2, 24), "24-bit integer", 24, {3, false}},
      {"32-bit integer", fmt(1, 2, 32), "32-bit integer", 32, {4, false}},
      {"32-bit float", fmt(3, 2, 32), "32-bit float", 0, {4, true}},
      {"64-bit float", fmt(3, 2, 64), "64-bit float", 0, {8, true}},
      // The 18-byte format chunk of writers that add cbSize to a plain header.
      {"18-byte chunk", fmt(1, 2, 16, 0, 1, 18), "16-bit integer", 16, {2, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = parse(riff("RIFF", {c.format, chunk("data", 0, 48)}), WavInput::file);
    ASSERT_TRUE(outcome.header) << outcome.error;
    const WavHeader& header = *outcome.header;
    EXPECT_EQ(header.format.sample_format, c.sample_format);
    EXPECT_EQ(header.format.integer_bits, c.integer_bits);
    EXPECT_EQ(header.format.sample_rate_hz, 192000);
    EXPECT_EQ(header.format.channel_count, 2u);
    EXPECT_EQ(header.encoding.bytes, c.encoding.bytes);
    EXPECT_EQ(header.encoding.is_float, c.encoding.is_float);
    EXPECT_EQ(header.frame_bytes, 2 * c.encoding.bytes);
  }
}

}  // namespace

}  // namespace mpxcheck
