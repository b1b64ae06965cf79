// Chunked transfer coding as it arrives in arbitrary pieces.
#include <gtest/gtest.h>

#include "chunked_decoder.h"

namespace getid::device {
namespace {

// Feeds chunked bodies to ChunkedDecoder and checks the decoded text, the failures and the number
// of bytes consumed. One decoder is fed piece after piece and appends to the same output string
// until it fails or is done. A second test checks that bytes after the body are left alone and
// that an output limit pauses decoding.
TEST(Chunked, DecodesWhateverThePiecesAre) {
  struct Case {
    const char* name;
    std::string encoded;
    std::string body;  // empty with `error`: decoding fails
    bool error = false;
  };
  const Case cases[] = {
      {"plain", "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", "hello world"},
      {"hex sizes and extensions", "A;x=1\r\n0123456789\r\n0;end\r\n\r\n", "0123456789"},
      {"trailers skipped", "2\r\nok\r\n0\r\nX-Sum: 1\r\nY: 2\r\n\r\n", "ok"},
      {"bare line feeds", "2\nok\n0\n\n", "ok"},
      {"size not hex", "zz\r\nok\r\n0\r\n\r\n", "", true},
      {"data not followed by line end", "2\r\nokX\r\n0\r\n\r\n", "", true},
      {"size beyond 64 bits", "10000000000000000\r\n", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Pieces of 1 and 3 bytes split size lines, data and line ends; the last size gives everything
    // at once.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, c.encoded.size()}) {
      SCOPED_TRACE(piece);
      ChunkedDecoder decoder;
      std::string out;
      bool failed = false;
      // The step ignores the returned count, so it relies on feed using up each piece unless
      // decoding ends there. substr shortens the last piece.
      for (std::size_t at = 0; at < c.encoded.size() && !failed && !decoder.done(); at += piece) {
        const auto fed = decoder.feed(std::string_view(c.encoded).substr(at, piece), out);
        failed = !fed.has_value();
      }
      EXPECT_EQ(failed, c.error);
      if (!c.error) {
        EXPECT_TRUE(decoder.done());
        EXPECT_EQ(out, c.body);
      }
    }
  }
}

TEST(Chunked, StopsAtTheEndOfTheBodyAndAtTheOutputLimit) {
  ChunkedDecoder decoder;
  std::string out;
  const std::string input = "3\r\nabc\r\n0\r\n\r\nHTTP/1.1 200 OK\r\n";
  const auto fed = decoder.feed(input, out);
  ASSERT_TRUE(fed);
  EXPECT_EQ(*fed, input.find("HTTP/1.1"));
  EXPECT_TRUE(decoder.done());

  ChunkedDecoder limited;
  std::string part;
  const auto used = limited.feed("6\r\nabcdef\r\n0\r\n\r\n", part, 4);
  ASSERT_TRUE(used);
  EXPECT_EQ(part, "abcd");
  // The size line "6\r\n" takes 3 bytes and the limit lets 4 data bytes through: 3 + 4 = 7.
  EXPECT_EQ(*used, 7u);
  EXPECT_FALSE(limited.done());
}

}  // namespace
}  // namespace getid::device
