#pragma once
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error.h"

namespace getid {

// The password sent at sign-in: the string member "signinPassword" of the preferences object,
// or the built-in default when the file, the member or its string kind is missing.
std::string readSigninPassword(const std::filesystem::path& file);

// The JSON object in preferences.json, kept whole so that writing it back loses nothing.
class Preferences {
 public:
  // A missing file is an empty object; a file that cannot be read, is not one JSON object or is
  // larger than 16 MiB is remembered as such, and save() then leaves it alone. Loading again
  // is how a change made to the file while the program runs is picked up.
  static Preferences load(const std::filesystem::path& file);

  // Top-level members; of duplicate keys the last counts. Not a string: nullopt.
  std::optional<std::string> getString(std::string_view key) const;
  // Replaces the value in place, or appends the member.
  void setString(std::string_view key, std::string_view value);

  // The object followed by a line feed, through a temporary file and a rename, so a crash leaves
  // the old or the new file. Members keep their order and their values' text exactly (only the
  // white space between tokens goes). Refuses, writing nothing, when the file was not loaded
  // intact or is read-only.
  std::expected<void, Error> save(const std::filesystem::path& file) const;

  bool loadedIntact() const { return intact_; }

  // What setString changed since the object was loaded, in order, until forgotten: the choices
  // of this run, which a reload of a file that another program replaced must not lose.
  const std::vector<std::pair<std::string, std::string>>& unsavedChanges() const { return unsaved_; }
  void forgetUnsavedChanges() { unsaved_.clear(); }

  Preferences();
  ~Preferences();
  Preferences(Preferences&&) noexcept;
  Preferences& operator=(Preferences&&) noexcept;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool intact_ = true;
  std::vector<std::pair<std::string, std::string>> unsaved_;
};

}  // namespace getid
