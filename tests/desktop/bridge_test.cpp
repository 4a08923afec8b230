#include <gtest/gtest.h>

#include <jsc/jsc.h>

#include <string>

#include "desktop/bridge.hpp"

// JavaScriptCore keeps allocations of its one virtual machine until the
// process ends; the leak checker would count them against these tests.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libjavascriptcoregtk\n";
}

namespace {

using json = nlohmann::json;

TEST(BridgeRequest, ParsesTheMessageShapeAndRefusesOthers) {
  auto parsed = desktop::parse_bridge_request(
      R"({"id":7,"page":"p1","token":"t","cmd":"capture_window_state","args":{"alwaysOnTop":true}})");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->id, 7);
  EXPECT_EQ(parsed->page, "p1");
  EXPECT_EQ(parsed->token, "t");
  EXPECT_EQ(parsed->cmd, "capture_window_state");
  EXPECT_EQ(parsed->args, json({{"alwaysOnTop", true}}));
  // Arguments that are not an object reach the dispatcher as they are; it reads them as an empty object.
  EXPECT_EQ(desktop::parse_bridge_request(R"({"id":1,"page":"p","token":"t","cmd":"x","args":[1]})")->args, json({1}));
  EXPECT_EQ(desktop::parse_bridge_request(R"({"id":1,"page":"p","token":"t","cmd":"x"})")->args, json::object());
  for (const char* bad :
       {"", "[]", "not json", R"({"page":"p","token":"t","cmd":"x"})", R"({"id":"1","page":"p","token":"t","cmd":"x"})",
        R"({"id":1.5,"page":"p","token":"t","cmd":"x"})", R"({"id":1,"page":"p","cmd":"x"})",
        R"({"id":1,"page":"p","token":"t","cmd":5})"})
    EXPECT_FALSE(desktop::parse_bridge_request(bad).has_value()) << bad;
}

TEST(BridgeOrigin, OnlyTavizoLocalhostIsOurs) {
  struct Case {
    const char* uri;
    bool ours;
  };
  const Case cases[] = {
      {"tavizo://localhost/index.html", true},
      {"tavizo://localhost", true},
      {"tavizo://localhost/?a", true},
      {"tavizo://localhost#x", true},
      {"tavizo://localhost.evil/", false},
      {"tavizo://localhost:8080/", false},
      {"tavizo://other/", false},
      {"http://localhost/", false},
      {"https://example.com/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(desktop::is_own_origin(c.uri), c.ours) << c.uri;
}

TEST(BridgeScripts, EncodeTextAsJsonStringsEvenWhenItIsNotUtf8) {
  EXPECT_EQ(desktop::json_string("a\"b\n"), R"("a\"b\n")");
  EXPECT_EQ(desktop::json_string("\xFF"), "\"\xEF\xBF\xBD\"");
  EXPECT_EQ(desktop::reject_script("p", 3, "Command x not found"),
            R"(window.__TAVIZO_SHELL_IPC__&&window.__TAVIZO_SHELL_IPC__.settle("p",3,false,"Command x not found");)");
}

// Runs the injected script in a bare JavaScript context that stands in for the page.
class InjectedScript : public ::testing::Test {
 protected:
  void SetUp() override {
    // One virtual machine for the whole run: tearing a JavaScriptCore VM down
    // calls back into template code of this binary that the sanitizer's
    // type check cannot see through.
    static JSCVirtualMachine* machine = jsc_virtual_machine_new();
    context = jsc_context_new_with_virtual_machine(machine);
    run(R"JS(
      var window = globalThis;
      window.top = window;
      var posted = [];
      var crypto = { getRandomValues(a) { for (let i = 0; i < a.length; i++) a[i] = i + 1; return a; } };
      window.webkit = { messageHandlers: { tavizo: { postMessage(m) { posted.push(m); } } } };
      var console = { error() {} };
    )JS");
    run(desktop::bridge_user_script("secret-token"));
  }
  void TearDown() override { g_object_unref(context); }

  std::string run(const std::string& code) {
    JSCValue* value = jsc_context_evaluate(context, code.c_str(), static_cast<gssize>(code.size()));
    if (JSCException* exception = jsc_context_get_exception(context)) {
      ADD_FAILURE() << jsc_exception_get_message(exception) << " in " << code;
      jsc_context_clear_exception(context);
    }
    char* text = jsc_value_to_string(value);
    std::string out = text ? text : "";
    g_free(text);
    g_object_unref(value);
    return out;
  }

  desktop::BridgeRequest posted(int index) {
    auto request = desktop::parse_bridge_request(run("posted[" + std::to_string(index) + "]"));
    EXPECT_TRUE(request.has_value());
    return request.value_or(desktop::BridgeRequest{});
  }

  JSCContext* context = nullptr;
};

TEST_F(InjectedScript, InvokePostsTheRequestAndSettlesWithTheReply) {
  run(R"JS(var outcome = [];
    __TAVIZO_SHELL__.invoke("bootstrap_voxa", {}).then((v) => outcome.push(["ok", v]), (e) => outcome.push(["err", e]));
    __TAVIZO_SHELL__.invoke("nope").then((v) => outcome.push(["ok", v]), (e) => outcome.push(["err", e]));)JS");
  const auto first = posted(0);
  const auto second = posted(1);
  EXPECT_EQ(first.cmd, "bootstrap_voxa");
  EXPECT_EQ(first.token, "secret-token");
  EXPECT_EQ(second.args, json::object());  // no arguments become an empty object
  EXPECT_NE(first.id, second.id);

  run(desktop::reject_script(second.page, second.id, "Command nope not found"));
  run(desktop::resolve_script(first.page, first.id, R"({"__proto__":{"x":1},"name":"Tavizo"})"));
  // A second answer to the same call, and an answer meant for another page, change nothing.
  run(desktop::resolve_script(first.page, first.id, "2"));
  run(desktop::resolve_script("another-page", first.id, "3"));
  EXPECT_EQ(run("JSON.stringify(outcome)"),
            R"([["err","Command nope not found"],["ok",{"__proto__":{"x":1},"name":"Tavizo"}]])");
}

TEST_F(InjectedScript, ListenersGetEventsUntilTheyUnlisten) {
  run(R"JS(var got = []; var stop;
    __TAVIZO_SHELL__.listen("kesto://voice-shortcut-pressed", (e) => got.push([e.event, e.payload])).then((u) => (stop = u));
    __TAVIZO_SHELL__.listen("kesto://voice-shortcut-pressed", () => { throw new Error("a failing listener"); });)JS");
  run(desktop::emit_script("kesto://voice-shortcut-pressed", nullptr));
  run(desktop::emit_script("kesto://voice-shortcut-released", nullptr));
  run("stop()");
  run(desktop::emit_script("kesto://voice-shortcut-pressed", json{{"a", 1}}));
  EXPECT_EQ(run("JSON.stringify(got)"), R"([["kesto://voice-shortcut-pressed",null]])");
}

TEST_F(InjectedScript, TheGlobalCannotBeReplacedAndIsNotDefinedTwice) {
  run(R"JS(window.__TAVIZO_SHELL__ = { invoke() { return "fake"; } };)JS");
  EXPECT_EQ(run("typeof __TAVIZO_SHELL__.listen"), "function");
  const std::string before = run("String(Object.getOwnPropertyDescriptor(window, '__TAVIZO_SHELL__').configurable)");
  EXPECT_EQ(before, "false");
  run(desktop::bridge_user_script("other-token"));  // a second injection keeps the first
  run(R"JS(__TAVIZO_SHELL__.invoke("x"))JS");
  EXPECT_EQ(posted(0).token, "secret-token");
}

TEST_F(InjectedScript, ArgumentsThatCannotBeSentRejectAtOnce) {
  run(R"JS(var why; var loop = {}; loop.self = loop;
    __TAVIZO_SHELL__.invoke("x", loop).catch((e) => (why = typeof e));)JS");
  EXPECT_EQ(run("why"), "string");
  EXPECT_EQ(run("posted.length"), "0");
}

}  // namespace
