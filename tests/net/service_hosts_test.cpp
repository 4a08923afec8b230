#include "net/service_hosts.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Env = std::map<std::string, std::string, std::less<>>;

net::EnvLookup lookup_of(const Env& env) {
  return [&env](std::string_view name) -> std::optional<std::string> {
    const auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
}

TEST(ServiceHosts, DefaultsArePublicHttps) {
  std::vector<std::string> warnings;
  const Env env;
  const auto hosts = net::read_service_hosts(lookup_of(env), [&](const std::string& w) { warnings.push_back(w); });
  EXPECT_EQ(hosts, net::ServiceHosts{});
  EXPECT_TRUE(warnings.empty());
  for (const std::string* host : {&hosts.openai, &hosts.google_tts, &hosts.duckduckgo, &hosts.commons,
                                  &hosts.openlibrary, &hosts.archive, &hosts.spotify_web, &hosts.browser_home}) {
    EXPECT_TRUE(host->starts_with("https://")) << *host;
  }
  EXPECT_EQ(net::service_host_variables().size(), 8u);
}

TEST(ServiceHosts, EachVariableSetsItsHost) {
  const Env env = {
      {"TAVIZO_OPENAI_BASE_URL", "http://127.0.0.1:8080"},
      {"TAVIZO_GOOGLE_TTS_BASE_URL", " https://tts.example.test/ "},
      {"TAVIZO_DUCKDUCKGO_BASE_URL", "http://localhost:9"},
      {"TAVIZO_COMMONS_BASE_URL", "http://[::1]:7000"},
      {"TAVIZO_OPENLIBRARY_BASE_URL", "HTTPS://Books.Example.Test"},
      {"TAVIZO_ARCHIVE_BASE_URL", "https://archive.example.test:8443"},
      {"TAVIZO_SPOTIFY_WEB_BASE_URL", "https://music.example.test"},
      {"TAVIZO_BROWSER_HOME_URL", "https://search.example.test/start?x=1"},
  };
  std::vector<std::string> warnings;
  const auto hosts = net::read_service_hosts(lookup_of(env), [&](const std::string& w) { warnings.push_back(w); });
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(hosts.openai, "http://127.0.0.1:8080");
  EXPECT_EQ(hosts.google_tts, "https://tts.example.test");
  EXPECT_EQ(hosts.duckduckgo, "http://localhost:9");
  EXPECT_EQ(hosts.commons, "http://[::1]:7000");
  EXPECT_EQ(hosts.openlibrary, "https://books.example.test");
  EXPECT_EQ(hosts.archive, "https://archive.example.test:8443");
  EXPECT_EQ(hosts.spotify_web, "https://music.example.test");
  EXPECT_EQ(hosts.browser_home, "https://search.example.test/start?x=1");
}

TEST(ServiceHosts, RefusedValuesKeepTheDefaultWithAWarningThatDoesNotQuoteThem) {
  const char* refused[] = {
      "http://api.example.test",           // plain http to a non-loopback host
      "http://127.0.0.2:80",               // only the three loopback names
      "http://192.168.1.5",                //
      "ftp://127.0.0.1",                   //
      "https://user:sk-secret@host.test",  // a user part
      "https://host.test/v1",              // a path
      "https://host.test?x=1",             // a query
      "https://host.test:0",               // port out of range
      "https://host.test:70000",           //
      "https://host.test:",                //
      "https://",                          //
      "api.openai.com",                    // no scheme
      "https://ho st.test",                //
      "http://[::2]:80",                   //
      "https://[::1",                      //
  };
  for (const char* value : refused) {
    const Env env = {{"TAVIZO_OPENAI_BASE_URL", value}};
    std::vector<std::string> warnings;
    const auto hosts = net::read_service_hosts(lookup_of(env), [&](const std::string& w) { warnings.push_back(w); });
    EXPECT_EQ(hosts.openai, "https://api.openai.com") << value;
    ASSERT_EQ(warnings.size(), 1u) << value;
    EXPECT_TRUE(warnings[0].starts_with("TAVIZO_OPENAI_BASE_URL ignored")) << warnings[0];
    EXPECT_EQ(warnings[0].find("sk-secret"), std::string::npos);
    EXPECT_TRUE(warnings[0].ends_with("; using https://api.openai.com")) << warnings[0];
  }
}

TEST(ServiceHosts, BlankOrUnsetIsSilent) {
  const Env env = {{"TAVIZO_OPENAI_BASE_URL", "   "}};
  int warned = 0;
  const auto hosts = net::read_service_hosts(lookup_of(env), [&](const std::string&) { ++warned; });
  EXPECT_EQ(hosts.openai, "https://api.openai.com");
  EXPECT_EQ(warned, 0);
}

TEST(ServiceHosts, BrowserHomeMayCarryAPathButNotPlainHttpElsewhere) {
  EXPECT_EQ(net::parse_service_address("https://search.test", true), "https://search.test/");
  EXPECT_EQ(net::parse_service_address("http://localhost:5000/home", true), "http://localhost:5000/home");
  EXPECT_FALSE(net::parse_service_address("http://search.test/", true));
  EXPECT_FALSE(net::parse_service_address("https://search.test/a b", true));
  EXPECT_EQ(net::parse_service_address("https://search.test/", false), "https://search.test");
}

}  // namespace
