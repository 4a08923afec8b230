// The updater against a loopback HTTPS update server: what each manifest and
// package leads to, and that the program file is untouched on every failure.

#include "update/updater.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>

#include "text/base64.hpp"
#include "update/manifest.hpp"
#include "update/service.hpp"
#include "update_server.hpp"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace update_test;

// One scratch world per test: the installed program (a copy of `true`, so it
// exits 0), a newer one (a copy of `false`, exit 1) packed as a tar.gz and as
// a bare program, two signing keys and the HTTPS server.
class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir.path / "app");
    fs::create_directories(dir.path / "release");
    program = dir.path / "app" / "tavizo";
    fs::copy_file("/bin/true", program);
    // Owner gets read, write and execute and the group read and execute, so the copy can run; the
    // install test later checks that owner execute is still set after the swap.
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    // A snapshot of the installed bytes, which expect_untouched compares against after every
    // refused update.
    installed_bytes = read_file(program);

    fs::copy_file("/bin/false", dir.path / "release" / "tavizo");
    tarball = dir.path / "tavizo_0.2.0_x86_64.tar.gz";
    // With -C the archive holds just the entry tavizo, with no directory prefix; a failing tar
    // stops SetUp here, before any test body runs against a missing tarball.
    ASSERT_EQ(run({"tar", "-czf", tarball.string(), "-C", (dir.path / "release").string(), "tavizo"}), 0);
    // The bare package is the same file that went into the archive, so after either install the
    // program can be compared byte for byte with read_file(bare).
    bare = dir.path / "release" / "tavizo";
    server.serve("/pkg/tavizo.tar.gz", {200, read_file(tarball)});
    server.serve("/pkg/tavizo", {200, read_file(bare)});
  }

  // Each call builds fresh settings: 0.1.10 is the running version that every comparison in these
  // tests is made against, and test_ca_file lets the fetch trust the loopback server's
  // certificate.
  update::Settings settings() const {
    update::Settings s;
    s.endpoints = {server.url("/releases/latest.json")};
    s.pubkey = key.config_pubkey();
    s.current_version = "0.1.10";
    s.executable = program;
    s.fetch.test_ca_file = server.ca_file().string();
    return s;
  }

  void publish(const json& manifest) {
    // Serving again at the same path replaces the earlier manifest, so a loop can publish one per
    // case and each check sees only the latest.
    server.serve("/releases/latest.json", {200, manifest.dump(), "application/json"});
  }

  json tar_manifest(const std::string& version, const std::string& signature) const {
    // The Windows entry points at a path that is never served and carries a dummy signature; the
    // check must still pick linux-x86_64-tar and ignore it.
    return {{"version", version},
            {"notes", "Fixes"},
            {"pub_date", "2026-12-01T10:00:00Z"},
            {"platforms",
             {{"linux-x86_64-tar", {{"url", server.url("/pkg/tavizo.tar.gz")}, {"signature", signature}}},
              {"windows-x86_64", {{"url", server.url("/pkg/setup.exe")}, {"signature", "x"}}}}}};
  }

  // The default trusted comment names the file tavizo_0.2.0_x86_64.tar.gz, which vouches for
  // version 0.2.0 under the rules tested below.
  std::string signed_tarball(const std::string& comment = "timestamp:1 file:tavizo_0.2.0_x86_64.tar.gz") const {
    return text::base64_encode(key.sign(tarball, comment));
  }

  // The program still is the one installed before, and no temporary file is left beside it.
  void expect_untouched() const {
    EXPECT_EQ(read_file(program), installed_bytes);
    EXPECT_EQ(run({program.string()}), 0);
    size_t entries = 0;
    // Exactly one entry means the program itself, with no staging or backup file left beside it.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(program.parent_path())) ++entries;
    EXPECT_EQ(entries, 1u);
  }

  // dir is declared first, so it is built before the keys and the server that take dir.path, and
  // destroyed after them.
  ScratchDir dir;
  SigningKey key{dir.path, "release"};
  // A second key that settings() does not trust; its signatures must be refused as made by another
  // key.
  SigningKey other_key{dir.path, "other"};
  UpdateServer server{dir.path};
  fs::path program, tarball, bare;
  std::string installed_bytes;
};

TEST_F(UpdaterTest, SameOrOlderVersionIsNoUpdate) {
  // Equal, older patch, a pre-release of the same number (which ranks below the release) and an
  // older minor: each must be a successful check holding no update.
  for (const char* version : {"0.1.10", "0.1.9", "0.1.10-rc.1", "0.0.99"}) {
    publish(tar_manifest(version, signed_tarball()));
    auto found = update::check(settings());
    // The outer value says the check worked, and the inner optional says whether anything newer
    // was offered.
    ASSERT_TRUE(found.has_value()) << version << ": " << found.error();
    EXPECT_FALSE(found->has_value()) << version;
  }
  expect_untouched();
}

TEST_F(UpdaterTest, NewerVersionIsInstalledAndRestarted) {
  publish(tar_manifest("0.2.0", signed_tarball()));
  auto found = update::check(settings());
  ASSERT_TRUE(found.has_value()) << found.error();
  ASSERT_TRUE(found->has_value());
  const update::Update& offered = **found;
  EXPECT_EQ(offered.version, "0.2.0");
  EXPECT_EQ(offered.current_version, "0.1.10");
  EXPECT_EQ(offered.notes, "Fixes");
  EXPECT_EQ(offered.pub_date, "2026-12-01T10:00:00Z");
  EXPECT_EQ(offered.platform, "linux-x86_64-tar");

  // On success the result is the path of the replaced program.
  auto installed = update::download_and_install(settings(), offered);
  ASSERT_TRUE(installed.has_value()) << installed.error();
  EXPECT_EQ(*installed, program);
  EXPECT_EQ(read_file(program), read_file(bare));
  // An exit status of 1 can only come from the copy of false, so the bytes really were swapped.
  EXPECT_EQ(run({program.string()}), 1);  // the new program is the one that runs now
  EXPECT_EQ(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);

  std::string started;
  std::vector<std::string> started_args;
  // The exec step is injected: the lambda records the path and argv and returns an errno value, so
  // restart_into reports failure instead of replacing the test process.
  auto restarted = update::restart_into(*installed, {"tavizo", "--flag"},
                                        [&](const std::string& path, const std::vector<std::string>& argv) {
                                          started = path;
                                          started_args = argv;
                                          return ENOEXEC;  // the seam: a real exec would not return
                                        });
  ASSERT_FALSE(restarted.has_value());
  EXPECT_EQ(started, program.string());
  EXPECT_EQ(started_args, (std::vector<std::string>{"tavizo", "--flag"}));
  // Even after install and the attempted restart, the app directory holds only the program.
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(program.parent_path())) ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST_F(UpdaterTest, BareProgramUnderThePlainPlatformKey) {
  // This trusted comment is tab-separated and carries a version field, unlike the space-separated
  // file-name form of signed_tarball.
  const std::string sig = text::base64_encode(key.sign(bare, "timestamp:1\tfile:tavizo\tversion:0.2.0"));
  // There is no -tar entry, notes or pub_date, so the check falls back to the plain linux-x86_64
  // key.
  publish({{"version", "0.2.0"},
           {"platforms", {{"linux-x86_64", {{"url", server.url("/pkg/tavizo")}, {"signature", sig}}}}}});
  auto found = update::check(settings());
  ASSERT_TRUE(found.has_value()) << found.error();
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ((*found)->platform, "linux-x86_64");
  auto installed = update::download_and_install(settings(), **found);
  ASSERT_TRUE(installed.has_value()) << installed.error();
  EXPECT_EQ(run({program.string()}), 1);
}

// Each refused package: the check offers it, the install refuses it, and the program stays.
TEST_F(UpdaterTest, PackagesThatDoNotVerifyAreNotInstalled) {
  std::string tampered = read_file(tarball);
  // Flips the lowest bit of the middle byte; the good signature still covers the original bytes.
  tampered[tampered.size() / 2] = static_cast<char>(tampered[tampered.size() / 2] ^ 0x01);
  server.serve("/pkg/tampered.tar.gz", {200, tampered});

  // The raw signature text is kept, not base64, so that its trusted comment can be edited.
  std::string good = key.sign(tarball, "timestamp:1 file:tavizo_0.2.0_x86_64.tar.gz");
  std::string bad_comment = good;
  const auto at = bad_comment.find("file:tavizo");
  // Turning file into FILE changes the trusted comment without re-signing, so only the signature
  // over the comment fails.
  bad_comment.replace(at, 4, "FILE");

  struct Case {
    const char* name;
    std::string path;
    std::string signature;
    std::string error_start;
  };
  // The wrong-key signature names no version, yet the expected error is about the key, so the key
  // id is checked before the version. The 404 case carries a valid signature, so it gets as far as
  // the download.
  const std::vector<Case> cases = {
      {"tampered byte", "/pkg/tampered.tar.gz", text::base64_encode(good),
       "the update's signature does not match its file"},
      {"wrong key id", "/pkg/tavizo.tar.gz", text::base64_encode(other_key.sign(tarball, "timestamp:1")),
       "the update was signed with another key"},
      {"bad trusted comment", "/pkg/tavizo.tar.gz", text::base64_encode(bad_comment),
       "the update's trusted comment does not match its signature"},
      {"not a signature", "/pkg/tavizo.tar.gz", text::base64_encode("hello"), "the update's signature is invalid"},
      {"missing package", "/pkg/gone.tar.gz", text::base64_encode(good),
       "the update download answered with status 404"},
  };
  for (const auto& c : cases) {
    json manifest = tar_manifest("0.2.0", c.signature);
    // Every case shares the tar manifest and differs only in which served path its package URL
    // names.
    manifest["platforms"]["linux-x86_64-tar"]["url"] = server.url(c.path);
    publish(manifest);
    auto found = update::check(settings());
    // The check does not verify the package, so even a bad signature is offered here and refused
    // only at install.
    ASSERT_TRUE(found.has_value() && found->has_value()) << c.name;
    auto installed = update::download_and_install(settings(), **found);
    ASSERT_FALSE(installed.has_value()) << c.name;
    // Only the start is compared, since the error text may carry more detail after it.
    EXPECT_TRUE(installed.error().text.starts_with(c.error_start)) << c.name << ": " << installed.error();
    expect_untouched();
  }
}

// The signature vouches for the version: its trusted comment must name the
// offered one, and that must be newer than ours. A genuinely signed older
// release offered under a higher number is refused before anything is
// fetched or written.
TEST_F(UpdaterTest, TheSignedVersionMustBeTheOfferedOneAndNewer) {
  struct Case {
    const char* name;
    std::string offered;
    std::string comment;
    std::string error;  // empty: installed
  };
  // Matching is by whole version: tavizo_10.2.0 contains 0.2.0 as a substring and 0.2.0-rc.1
  // starts with it, yet both are refused for an offered 0.2.0.
  const std::vector<Case> cases = {
      {"file name of an older release under a higher number", "9.9.9", "timestamp:1 file:tavizo_0.1.5.tar.gz",
       "the update is signed as tavizo_0.1.5.tar.gz, not as the offered version 9.9.9"},
      {"version field of an older release", "9.9.9", "timestamp:1\tfile:tavizo.tar.gz\tversion:0.1.5",
       "the update is signed as version 0.1.5, not as the offered 9.9.9"},
      {"a pre-release of the offered number", "0.2.0", "timestamp:1 file:tavizo_0.2.0-rc.1_x86_64.tar.gz",
       "the update is signed as tavizo_0.2.0-rc.1_x86_64.tar.gz, not as the offered version 0.2.0"},
      {"a longer number holding the offered one", "0.2.0", "timestamp:1 file:tavizo_10.2.0.tar.gz",
       "the update is signed as tavizo_10.2.0.tar.gz, not as the offered version 0.2.0"},
      {"no version at all", "0.2.0", "timestamp:1", "the update's signature does not name its version"},
      {"a file name without a version", "0.2.0", "timestamp:1 file:tavizo.tar.gz",
       "the update is signed as tavizo.tar.gz, not as the offered version 0.2.0"},
      {"the running version, signed as such", "0.1.10", "timestamp:1 version:0.1.10",
       "the signed release 0.1.10 is not newer than the running version 0.1.10"},
      {"the version field", "0.2.0", "timestamp:1\tfile:tavizo.tar.gz\tversion:0.2.0", ""},
      {"the file name", "0.2.0", "timestamp:1\tfile:tavizo_0.2.0_x86_64.tar.gz", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The program is restored before each case because an accepted case replaces it with false.
    fs::remove(program);
    fs::copy_file("/bin/true", program);
    // The server's request log is counted, so that a refusal can be shown to come before any
    // download.
    const std::size_t fetched_before = server.seen().size();
    // The Update is built by hand, skipping check, so the comparison of signed and offered version
    // must happen inside download_and_install.
    update::Update offered;
    offered.version = c.offered;
    offered.url = server.url("/pkg/tavizo.tar.gz");
    offered.signature = text::base64_encode(key.sign(tarball, c.comment));
    auto installed = update::download_and_install(settings(), offered);
    if (c.error.empty()) {
      ASSERT_TRUE(installed.has_value()) << installed.error();
      EXPECT_EQ(run({program.string()}), 1);  // the new program is in
      continue;
    }
    ASSERT_FALSE(installed.has_value());
    EXPECT_EQ(installed.error().text, c.error);
    EXPECT_EQ(server.seen().size(), fetched_before);  // nothing was fetched
    expect_untouched();
  }
}

TEST_F(UpdaterTest, ManifestFaultsHaveTheirTexts) {
  // The signature's content does not matter in these cases, because each fault is reported before
  // any verification.
  const std::string sig = signed_tarball();
  struct Case {
    const char* name;
    json manifest;
    std::string error;
  };
  // Builds a platform entry that leaves out each field given as nullopt.
  auto entry = [](std::optional<std::string> url, std::optional<std::string> signature) {
    json e = json::object();
    if (url) e["url"] = *url;
    if (signature) e["signature"] = *signature;
    return e;
  };
  auto with_platform = [](const std::string& key, json e) {
    json m = {{"version", "0.2.0"}};
    m["platforms"][key] = std::move(e);
    return m;
  };
  // Both manifests are in the flat form, with no platforms object, which the check reads from
  // top-level url and signature. The http one is refused for its scheme, so port 1 is never
  // contacted.
  json top_level = {{"version", "0.2.0"}, {"signature", sig}};
  json http_package = {{"version", "0.2.0"}, {"url", "http://127.0.0.1:1/pkg"}, {"signature", sig}};
  const std::vector<Case> cases = {
      {"missing url", with_platform("linux-x86_64-tar", entry(std::nullopt, sig)), update::kMissingUrl},
      {"missing signature", with_platform("linux-x86_64", entry(server.url("/pkg/tavizo"), std::nullopt)),
       update::kMissingSignature},
      {"missing platform", with_platform("windows-x86_64", entry(server.url("/pkg/setup.exe"), sig)),
       "None of the fallback platforms `linux-x86_64-tar, linux-x86_64` were found in the response `platforms` object"},
      {"top-level url missing", top_level, update::kMissingUrl},
      {"http package", http_package, update::kInsecureEndpoint},
  };
  for (const auto& c : cases) {
    publish(c.manifest);
    auto found = update::check(settings());
    // Every manifest fault surfaces from check, before any install is possible.
    ASSERT_FALSE(found.has_value()) << c.name;
    EXPECT_EQ(found.error().text, c.error) << c.name;
  }
  expect_untouched();
}

TEST_F(UpdaterTest, OnlyHttpsEndpointsAreAsked) {
  publish(tar_manifest("0.2.0", signed_tarball()));
  for (const std::string& endpoint :
       {std::string("http://127.0.0.1:1/releases/latest.json"), std::string("ftp://example.invalid/latest.json"),
        std::string("127.0.0.1/releases/latest.json")}) {
    auto s = settings();
    s.endpoints = {endpoint};
    auto found = update::check(s);
    ASSERT_FALSE(found.has_value()) << endpoint;
    EXPECT_EQ(found.error().text, "The configured updater endpoint must use a secure protocol like `https`.");
  }
  // An offered update whose package is not https is refused before any download.
  update::Update offered;
  offered.version = "0.2.0";
  offered.url = "http://127.0.0.1:1/pkg/tavizo";
  offered.signature = signed_tarball();
  auto installed = update::download_and_install(settings(), offered);
  ASSERT_FALSE(installed.has_value());
  EXPECT_EQ(installed.error().text, update::kInsecureEndpoint);
  // An empty request log shows that neither the endpoint loop nor this install reached the server.
  EXPECT_TRUE(server.seen().empty());
  expect_untouched();
}

TEST_F(UpdaterTest, ABuildWithoutAnUpdateServerAsksNobody) {
  auto s = settings();
  // An endpoint on a .invalid host must give the not-configured text, not a transport error.
  s.endpoints = {"https://updates.tavizo.invalid/releases/latest.json"};
  auto found = update::check(s);
  ASSERT_FALSE(found.has_value());
  EXPECT_EQ(found.error().text, "no update server is configured for this build");
}

TEST_F(UpdaterTest, AnUntrustedCertificateIsRefused) {
  publish(tar_manifest("0.2.0", signed_tarball()));
  auto s = settings();
  // Without the test CA, the certificate check fails.
  s.fetch.test_ca_file.clear();  // the system's store does not know the fake's certificate
  auto found = update::check(s);
  ASSERT_FALSE(found.has_value());
  // Only the kind is compared, since the transport text is not fixed by these tests.
  EXPECT_EQ(found.error().kind, base::ErrorKind::transport);
  expect_untouched();
}

TEST_F(UpdaterTest, NoContentMeansNoUpdate) {
  // Status 204 with an empty body is a successful check with no update, not an error.
  server.serve("/releases/latest.json", {204, ""});
  auto found = update::check(settings());
  ASSERT_TRUE(found.has_value()) << found.error();
  EXPECT_FALSE(found->has_value());
}

}  // namespace

namespace {

TEST_F(UpdaterTest, TheServiceInstallsWhatItsCheckFound) {
  publish(tar_manifest("0.2.0", signed_tarball()));
  update::Service service(settings());
  // Before any install, the restart target is the configured executable.
  EXPECT_EQ(service.restart_program(), program);
  auto found = service.check();
  ASSERT_TRUE(found.has_value()) << found.error();
  // nlohmann::json sorts object keys by default, so the expected string has a fixed order; the
  // keys are camelCase.
  EXPECT_EQ(found->dump(),
            R"({"currentVersion":"0.1.10","notes":"Fixes","pubDate":"2026-12-01T10:00:00Z","version":"0.2.0"})");
  // The Service installs what its last check found and answers with a null JSON value.
  auto installed = service.download_and_install();
  ASSERT_TRUE(installed.has_value()) << installed.error();
  EXPECT_TRUE(installed->is_null());
  EXPECT_EQ(run({service.restart_program().string()}), 1);

  // The running version in the settings is still 0.1.10, so republishing 0.1.10 compares as equal
  // and the check gives null.
  publish(tar_manifest("0.1.10", signed_tarball()));
  auto none = service.check();
  ASSERT_TRUE(none.has_value()) << none.error();
  EXPECT_TRUE(none->is_null());
}

}  // namespace
