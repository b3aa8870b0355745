// The package kind marked into the executable. Packaging (scripts/mark-package-kind.py) finds the
// marker's prefix in the file and overwrites the 16 bytes after it with the kind's name padded
// with zero bytes; a copy of one build can so be marked as any kind.
#include "webview/updates.hpp"

#include <sys/stat.h>

#include <cstdlib>

namespace {

constexpr std::size_t kPrefixLength = 22;  // "QUILLANE-PACKAGE-KIND:"
constexpr std::size_t kMarkLength = 16;

}  // namespace

// Kept in the file whatever the linker sees of its use, and read through a volatile pointer so
// that the compiler never folds the unmarked value into the code.
extern "C" [[gnu::used]] const char quillane_package_kind_mark[kPrefixLength + kMarkLength + 1] =
    "QUILLANE-PACKAGE-KIND:none\0\0\0\0\0\0\0\0\0\0\0";

namespace webview::updates {

PackageKind kind_from_mark(std::string_view mark) {
  if (mark == "deb") return PackageKind::deb;
  if (mark == "rpm") return PackageKind::rpm;
  if (mark == "appimage") return PackageKind::appimage;
  if (mark == "other") return PackageKind::other;
  return PackageKind::none;
}

PackageKind package_kind() {
  static const PackageKind kind = [] {
    const volatile char* mark = quillane_package_kind_mark + kPrefixLength;
    std::string text;
    for (std::size_t i = 0; i < kMarkLength && mark[i] != '\0'; ++i) text += mark[i];
    return kind_from_mark(text);
  }();
  return kind;
}

std::string_view kind_key(PackageKind kind) {
  switch (kind) {
    case PackageKind::appimage: return "appimage";
    case PackageKind::deb: return "deb";
    case PackageKind::rpm: return "rpm";
    default: return {};
  }
}

std::optional<std::filesystem::path> restart_program() {
  if (package_kind() != PackageKind::appimage) return std::nullopt;
  const char* appimage = std::getenv("APPIMAGE");
  if (appimage == nullptr || *appimage == '\0') return std::nullopt;
  struct stat st;
  if (::stat(appimage, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return std::filesystem::path(appimage);
}

}  // namespace webview::updates
