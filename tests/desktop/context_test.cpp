/*
 * Tests the context built from the embedded configuration, along with the small parsers the
 * desktop layer uses: semantic versions, keyboard accelerators, typed plugin arguments with their
 * error wording, and path operations. Each parser is checked against inputs it accepts and a table
 * of inputs it must refuse.
 */
#include <gtest/gtest.h>

#include "desktop/context.hpp"
#include "desktop/embedded.hpp"
#include "desktop/plugins/args.hpp"
#include "desktop/plugins/path.hpp"
#include "desktop/shortcut.hpp"

namespace {

TEST(Context, TheBuiltInConfigurationDefinesTheWindowMain) {
  auto built = desktop::build_context_on_thread();
  ASSERT_FALSE(built.thread_failed);
  // A thread failure and a failed context are reported separately, so the test checks each one.
  ASSERT_TRUE(built.context.has_value()) << built.context.error();
  const auto& ctx = *built.context;
  EXPECT_EQ(ctx.product_name, "Tavizo");
  EXPECT_EQ(ctx.version, "0.1.10");
  EXPECT_EQ(ctx.identifier, "com.tavizo.desktop");
  const auto& w = ctx.window;
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Tavizo");
  EXPECT_EQ(std::tuple(w.width, w.height, w.min_width, w.min_height), std::tuple(240, 240, 200, 206));
  EXPECT_TRUE(w.transparent);
  EXPECT_FALSE(w.decorations);
  EXPECT_TRUE(w.always_on_top);
  EXPECT_TRUE(w.resizable);
  EXPECT_FALSE(w.skip_taskbar);
  EXPECT_TRUE(w.drag_drop_enabled);
  EXPECT_EQ(ctx.package.version.major, 0u);
  EXPECT_EQ(ctx.package.version.minor, 1u);
  EXPECT_EQ(ctx.package.version.patch, 10u);
  EXPECT_EQ(ctx.package.authors, std::vector<std::string>{"Tavizo Team"});
  ASSERT_EQ(ctx.updater.endpoints.size(), 1u);
  EXPECT_TRUE(ctx.updater.endpoints[0].starts_with("https://"));
  EXPECT_TRUE(ctx.updater.endpoints[0].ends_with("/releases/latest.json"));
  // The public key is compared only by its length.
  EXPECT_EQ(ctx.updater.pubkey.size(), 152u);
  // The window icon bytes must begin with the PNG signature.
  EXPECT_TRUE(ctx.window_icon_png.starts_with("\x89PNG"));
  ASSERT_NE(ctx.assets, nullptr);
  // Assets are looked up by a path with a leading slash, while the window url has none.
  EXPECT_NE(ctx.assets->find("/index.html"), nullptr);
}

TEST(Context, BrokenConfigurationIsAnError) {
  const auto config = desktop::embedded::resources();
  ASSERT_FALSE(config.empty());
  // Text that is not valid JSON fails to build.
  EXPECT_FALSE(desktop::build_context("{", "{}", "", {}).has_value());
  // A configuration holding only a name, a version and an identifier still fails to build.
  EXPECT_FALSE(
      desktop::build_context(R"({"productName":"T","version":"1","identifier":"x"})", "{}", "", {}).has_value());
}

TEST(Context, SemanticVersions) {
  struct Case {
    const char* text;
    bool ok;
  };
  // Prerelease and build suffixes are accepted. Two or four parts, a leading zero, letters and the
  // empty string are refused.
  for (const auto& c : {Case{"0.1.10", true}, Case{"1.2.3-beta.1", true}, Case{"1.2.3+build", true}, Case{"1.2", false},
                        Case{"01.2.3", false}, Case{"1.2.3.4", false}, Case{"a.b.c", false}, Case{"", false}})
    EXPECT_EQ(desktop::parse_semver(c.text).has_value(), c.ok) << c.text;
}

TEST(Shortcut, ParsesAcceleratorsIntoModifiersAndKey) {
  auto voice = desktop::parse_accelerator("alt+space");
  ASSERT_TRUE(voice.has_value());
  EXPECT_TRUE(voice->shortcut.alt);
  EXPECT_FALSE(voice->shortcut.shift || voice->shortcut.control || voice->shortcut.super);
  // The key appears capitalised in shortcut and in lowercase in the keybinder and keysym strings,
  // and the keybinder writes modifiers as angle-bracket tags.
  EXPECT_EQ(voice->shortcut.key, "Space");
  EXPECT_EQ(voice->keybinder, "<Alt>space");
  EXPECT_EQ(voice->keysym, "space");

  auto other = desktop::parse_accelerator("Ctrl+Shift+K");
  ASSERT_TRUE(other.has_value());
  EXPECT_TRUE(other->shortcut.control && other->shortcut.shift && !other->shortcut.alt);
  EXPECT_EQ(other->shortcut.key, "K");
  EXPECT_EQ(other->keybinder, "<Control><Shift>k");
  // These are refused in turn: empty text, a missing key, a missing modifier, an unknown modifier
  // and an unknown key name.
  for (const char* bad : {"", "alt+", "+space", "hyper+space", "alt+spacebar"})
    EXPECT_FALSE(desktop::parse_accelerator(bad).has_value()) << bad;
}

TEST(PluginArgs, MissingAndMistypedKeysUseTheCommandFraming) {
  using json = nlohmann::json;
  // Every error begins with a frame naming the key and the command, followed by the detail.
  EXPECT_EQ(
      desktop::text_arg("plugin:fs|read_file", json::object(), "path").error(),
      "invalid args `path` for command `plugin:fs|read_file`: command plugin:fs|read_file missing required key path");
  EXPECT_TRUE(desktop::text_arg("plugin:fs|read_file", json{{"path", 1}}, "path")
                  .error()
                  .text.starts_with("invalid args `path` for command `plugin:fs|read_file`: "));
  EXPECT_EQ(*desktop::text_arg("plugin:fs|read_file", json{{"path", "/x"}}, "path"), "/x");
}

// A plugin argument of the wrong type fails with the wording of the program's own
// command arguments: the value is described, not just its JSON type named.
TEST(PluginArgs, MistypedValuesAreDescribedLikeCommandArguments) {
  using json = nlohmann::json;
  const std::string frame = "invalid args `v` for command `plugin:x|y`: ";
  // The detail names the kind of value and, for a scalar, the value itself, as in integer `5`.
  EXPECT_EQ(desktop::text_arg("plugin:x|y", json{{"v", 5}}, "v").error(),
            frame + "invalid type: integer `5`, expected a string");
  EXPECT_EQ(desktop::text_arg("plugin:x|y", json{{"v", nullptr}}, "v").error(),
            frame + "invalid type: null, expected a string");
  EXPECT_EQ(desktop::number_arg("plugin:x|y", json{{"v", "7"}}, "v").error(),
            frame + "invalid type: string \"7\", expected a number");
  // Arrays and objects are called sequence and map, and their contents are not shown.
  EXPECT_EQ(desktop::number_arg("plugin:x|y", json{{"v", json::array()}}, "v").error(),
            frame + "invalid type: sequence, expected a number");
  EXPECT_EQ(desktop::bool_arg("plugin:x|y", json{{"v", 1}}, "v").error(),
            frame + "invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(desktop::bool_arg("plugin:x|y", json{{"v", json::object()}}, "v").error(),
            frame + "invalid type: map, expected a boolean");
  // 1e12 is a valid JSON number, yet it lies outside the range number_arg accepts.
  EXPECT_EQ(desktop::number_arg("plugin:x|y", json{{"v", 1e12}}, "v").error(), frame + "number out of range");
  EXPECT_EQ(desktop::bool_arg("plugin:x|y", json::object(), "v").error(),
            frame + "command plugin:x|y missing required key v");
}

TEST(PluginArgs, PathHelpers) {
  using json = nlohmann::json;
  // join collapses b/.. so the parts /a, b/../c and d.txt give /a/c/d.txt.
  EXPECT_EQ(*desktop::path_operation("join", json{{"paths", {"/a", "b/../c", "d.txt"}}}), "/a/c/d.txt");
  EXPECT_EQ(*desktop::path_operation("basename", json{{"path", "/a/b.txt"}}), "b.txt");
  // extname returns the extension without its dot.
  EXPECT_EQ(*desktop::path_operation("extname", json{{"path", "/a/b.txt"}}), "txt");
  EXPECT_EQ(*desktop::path_operation("dirname", json{{"path", "/a/b.txt"}}), "/a");
  EXPECT_EQ(*desktop::path_operation("is_absolute", json{{"path", "a"}}), false);
  // resolve_directory gives no value for the relative path x.
  EXPECT_FALSE(desktop::path_operation("resolve_directory", json{{"path", "x"}}).has_value());
}

}  // namespace
