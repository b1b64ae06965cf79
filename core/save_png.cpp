// The PNG half of save_file.h, apart so that the file half needs no encoder.
#include "png_writer.h"
#include "save_file.h"

namespace getid {

std::expected<void, Error> writePng(const IndexedImage& image, SaveFile& file) {
  return encodePng(image, [&file](std::span<const std::uint8_t> bytes) { return file.write(bytes); });
}

}  // namespace getid
