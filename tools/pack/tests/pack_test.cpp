#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "pack.h"

namespace fs = std::filesystem;

namespace {

class PackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quorlin-pack-XXXXXX";
    root_ = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(root_); }

  void Write(const std::string& relative, const std::string& content) {
    const fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }

  // A small application with what ships and what never does.
  void WriteApp(const std::string& dir) {
    std::vector<std::pair<std::string, std::string>> files = {
        {"main.js", std::string(2000, 'm')},
        {"package.json", "{\"name\":\"quorlin\",\"main\":\"main.js\"}"},
        {"ui/logo.png", std::string("\x89PNG\r\n\x1a\n\x01\x02\x03", 11)},
        {"ui/index.html", "<!doctype html>"},
        {"ui/ş.txt", "ş"},
        {"assets/empty.txt", ""},
        {"build-info.json", "{\"stale\":true}"},
        {"tests/main.test.js", "test"},
        {"ui/renderer.test.js", "test"},
        {"node_modules/x/index.js", "x"},
        {".eslintrc", "{}"},
        {"Makefile", "all:"},
    };
    for (const auto& [name, content] : files) Write(dir + "/" + name, content);
  }

  void Pack(const std::string& dir, const std::string& info, std::vector<unsigned char>* archive) {
    std::vector<ZipEntry> entries;
    std::string error;
    EXPECT_TRUE(CollectApp((root_ / dir).string(), info, &entries, &error)) << error;
    EXPECT_TRUE(BuildZip(entries, archive, &error)) << error;
  }

  // The archive as Python's zipfile reads it, every entry unpacked and checked against its CRC:
  // per entry name, method (8: deflated), folder bit, UTF-8 name bit, time and size; then the
  // text of build-info.json.
  std::string Listing(const std::vector<unsigned char>& archive) {
    const fs::path path = root_ / "listed.zip";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(archive.data()), archive.size());
    const std::string command =
        "python3 -c 'import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "assert (z.testzip(), z.comment) == (None, b\"\"), (z.testzip(), z.comment)\n"
        "for i in z.infolist(): print(i.filename, i.compress_type, i.external_attr & 16, i.flag_bits & 2048,\n"
        "  \"%d-%02d-%02d %02d:%02d\" % i.date_time[:5], i.file_size)\n"
        "print(z.read(\"build-info.json\").decode())' " + path.string() + " 2>&1";
    std::string out;
    FILE* python = popen(command.c_str(), "r");
    for (char buffer[256]; python != nullptr && fgets(buffer, sizeof(buffer), python) != nullptr;) out += buffer;
    if (python != nullptr) pclose(python);
    return out;
  }

  fs::path root_;
};

}  // namespace

TEST_F(PackTest, ShipsTheApplicationAtTheRootAndNothingElse) {
  WriteApp("app");
  std::vector<unsigned char> archive;
  Pack("app", BuildInfoJson("id", "http://u"), &archive);
  // Deflated only where it shrinks; folders as entries of their own; always 1980-01-01 00:00.
  EXPECT_EQ(Listing(archive),
            "assets/ 0 16 0 1980-01-01 00:00 0\n"
            "assets/empty.txt 0 0 0 1980-01-01 00:00 0\n"
            "build-info.json 0 0 0 1980-01-01 00:00 40\n"
            "main.js 8 0 0 1980-01-01 00:00 2000\n"
            "package.json 8 0 0 1980-01-01 00:00 35\n"
            "ui/ 0 16 0 1980-01-01 00:00 0\n"
            "ui/index.html 0 0 0 1980-01-01 00:00 15\n"
            "ui/logo.png 0 0 0 1980-01-01 00:00 11\n"
            "ui/ş.txt 0 0 2048 1980-01-01 00:00 2\n" +
                BuildInfoJson("id", "http://u") + "\n");
}

TEST_F(PackTest, RefusesWhatWouldShipFilesFromElsewhere) {
  Write("outside/secret.txt", "not part of the application");
  // [what the application folder holds, the refusal]
  const std::vector<std::pair<std::function<void(const fs::path&)>, std::string>> rows = {
      {[](const fs::path& app) { fs::remove(app / "main.js"); }, "main.js is missing"},
      {[&](const fs::path& app) { fs::create_directory_symlink(root_ / "outside", app / "ui/linked"); },
       "ui/linked is a symbolic link"},
      {[&](const fs::path& app) { fs::create_symlink(root_ / "outside/secret.txt", app / "secret.txt"); },
       "secret.txt is a symbolic link"},
  };
  for (const auto& [spoil, refusal] : rows) {
    fs::remove_all(root_ / "app");
    WriteApp("app");
    Write("app/sub/main.js", "deeper does not count");
    spoil(root_ / "app");
    std::vector<ZipEntry> entries;
    std::string error;
    EXPECT_FALSE(CollectApp((root_ / "app").string(), "{}", &entries, &error)) << refusal;
    EXPECT_NE(error.find(refusal), std::string::npos) << error;
  }
  // A link where nothing ships anyway changes nothing.
  fs::remove_all(root_ / "app");
  WriteApp("app");
  fs::create_directory_symlink(root_ / "outside", root_ / "app/node_modules/outside");
  std::vector<unsigned char> archive;
  Pack("app", "{}", &archive);
}

TEST(BuildInfo, EscapesBothValuesAsJson) {
  EXPECT_EQ(BuildInfoJson("", "http://updates.quorlin.invalid"),
            "{\"clientId\":\"\",\"updateApi\":\"http://updates.quorlin.invalid\"}");
  EXPECT_EQ(BuildInfoJson("a\"b\\c\n", "ş"), "{\"clientId\":\"a\\\"b\\\\c\\u000a\",\"updateApi\":\"ş\"}");
}

TEST_F(PackTest, CarriesOnePublicKeyTrimmedAndNeverAPrivateOne) {
  const std::string pub = "-----BEGIN PUBLIC KEY-----\nMCowBQYDK2VwAyEA\n-----END PUBLIC KEY-----";
  const std::string priv = "-----BEGIN PRIVATE KEY-----\nMC4CAQAw\n-----END PRIVATE KEY-----";
  Write("pub.pem", "\n" + pub + "\r\n\n");
  std::string key, error;
  ASSERT_TRUE(ReadUpdateKey((root_ / "pub.pem").string(), &key, &error)) << error;
  EXPECT_EQ(BuildInfoJson("", "https://u", key),
            "{\"clientId\":\"\",\"updateApi\":\"https://u\",\"updateKey\":\"-----BEGIN PUBLIC KEY-----\\u000a"
            "MCowBQYDK2VwAyEA\\u000a-----END PUBLIC KEY-----\"}");
  // A private key, a public one with a private one after it, an empty file, no file.
  for (const std::string& text : {priv, pub + "\n" + priv + "\n" + pub, std::string(" \n"), std::string()}) {
    if (!text.empty()) Write("bad.pem", text);
    error.clear();
    EXPECT_FALSE(ReadUpdateKey((root_ / (text.empty() ? "none.pem" : "bad.pem")).string(), &key, &error)) << text;
    EXPECT_NE(error, "");
  }
}
