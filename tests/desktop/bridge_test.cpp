#include <gtest/gtest.h>

#include <jsc/jsc.h>

#include <functional>
#include <string>

#include "desktop/bridge.hpp"

// JavaScriptCore keeps allocations of its one virtual machine until the
// process ends; the leak checker would count them against these tests.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libjavascriptcoregtk\n";
}

namespace {

using json = nlohmann::json;

// parse_bridge_request needs an integer id and string page, token and cmd. A missing args becomes
// an empty object, while an args that is not an object is kept as it is.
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
  // Each bad text breaks one rule on its own: empty or non-object text, no id, a string id "1", a
  // fractional id 1.5, no token, or a numeric cmd.
  for (const char* bad :
       {"", "[]", "not json", R"({"page":"p","token":"t","cmd":"x"})", R"({"id":"1","page":"p","token":"t","cmd":"x"})",
        R"({"id":1.5,"page":"p","token":"t","cmd":"x"})", R"({"id":1,"page":"p","cmd":"x"})",
        R"({"id":1,"page":"p","token":"t","cmd":5})"})
    EXPECT_FALSE(desktop::parse_bridge_request(bad).has_value()) << bad;
}

// handoff and upload are flags, and part names one argument key that travels apart from args.
TEST(BridgeRequest, ACallInSharedMemoryNamesItsPartBesideTheOtherArguments) {
  auto part = desktop::parse_bridge_request(
      R"({"id":2,"page":"p","token":"t","cmd":"import_local_backup","handoff":true,"part":"rawBackup","args":{}})");
  ASSERT_TRUE(part.has_value());
  EXPECT_TRUE(part->handoff);
  EXPECT_EQ(part->part, "rawBackup");
  EXPECT_FALSE(part->upload);
  // upload together with handoff and no part means the whole arguments travel apart, so part stays
  // empty.
  auto whole =
      desktop::parse_bridge_request(R"({"id":3,"page":"p","token":"t","cmd":"x","handoff":true,"upload":true})");
  ASSERT_TRUE(whole.has_value());
  EXPECT_TRUE(whole->upload);
  EXPECT_TRUE(whole->part.empty());
  EXPECT_FALSE(desktop::parse_bridge_request(R"({"id":1,"page":"p","token":"t","cmd":"x"})")->handoff);
  // A part must be a non-empty string, cannot be combined with upload, and needs args to be an
  // object.
  for (const char* bad : {R"({"id":1,"page":"p","token":"t","cmd":"x","part":"","args":{}})",
                          R"({"id":1,"page":"p","token":"t","cmd":"x","part":5,"args":{}})",
                          R"({"id":1,"page":"p","token":"t","cmd":"x","part":"a","upload":true})",
                          R"({"id":1,"page":"p","token":"t","cmd":"x","part":"a","args":[1]})"})
    EXPECT_FALSE(desktop::parse_bridge_request(bad).has_value()) << bad;
}

TEST(BridgeText, LoneSurrogateEscapesBecomeTheReplacementCharacter) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {R"({"a":"\ud800"})", R"({"a":"\ufffd"})"},
      {R"({"a":"x\udc00y"})", R"({"a":"x\ufffdy"})"},
      {R"({"a":"\uDBFF\u0041"})", R"({"a":"\ufffd\u0041"})"},
      {R"({"a":"\ude00\ud83d"})", R"({"a":"\ufffd\ufffd"})"},
      {R"({"a":"\ud83d\ud83d\ude00"})", R"({"a":"\ufffd\ud83d\ude00"})"},
      {R"("\ud800)", R"("\ufffd)"},                      // cut off after the lead
      {"\"\xFF\xC3\"", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},  // ill-formed UTF-8
      // Left alone: a valid pair, an escaped backslash before "ud800", other escapes, a short escape.
      {R"({"a":"\ud83d\ude00"})", R"({"a":"\ud83d\ude00"})"},
      {R"({"a":"\\ud800"})", R"({"a":"\\ud800"})"},
      {R"({"a":"\u00e9\n\"\/"})", R"({"a":"\u00e9\n\"\/"})"},
      {R"({"a":"\ud80"})", R"({"a":"\ud80"})"},
      {"\\", "\\"},
  };
  // Each expected output is fed back in to check that repair is idempotent: an already repaired
  // text comes back unchanged.
  for (const auto& c : cases) {
    EXPECT_EQ(desktop::well_formed_message_text(c.in), c.out) << c.in;
    EXPECT_EQ(desktop::well_formed_message_text(c.out), c.out) << c.out;
  }
}

// read_bridge_message checks in this order. A message without the expected token as a string is
// ignored before anything else counts. One with the token but no integer id or no page is ignored,
// since no answer could be addressed. Everything else becomes a request, or a rejection that
// carries an error text.
TEST(BridgeIntake, EveryMessageWithTheSecretIsARequestOrARejection) {
  using Kind = desktop::BridgeIntake::Kind;
  struct Case {
    const char* text;
    Kind kind;
    // For request cases this field holds the compact dump of the parsed args, not an error.
    std::string error;  // rejected: the text; request: the compact arguments
  };
  // In the second case the dump lists "b" before "zzz" because nlohmann json objects keep their
  // keys sorted, and each lone surrogate comes out as EF BF BD. In the third, a valid surrogate
  // pair is decoded into four UTF-8 bytes.
  const Case cases[] = {
      {R"({"id":1,"page":"p","token":"t","cmd":"x","args":{"a":1}})", Kind::request, R"({"a":1})"},
      {R"({"id":1,"page":"p","token":"t","cmd":"x","args":{"zzz":"\ud800","b":"x\udc00y"}})", Kind::request,
       "{\"b\":\"x\xEF\xBF\xBDy\",\"zzz\":\"\xEF\xBF\xBD\"}"},
      {R"({"id":1,"page":"p","token":"t","cmd":"x","args":{"s":"\ud83d\ude00"}})", Kind::request,
       "{\"s\":\"\xF0\x9F\x98\x80\"}"},
      // Not ours: no secret, another one, or one that is not a string; also when unreadable.
      {R"({"id":1,"page":"p","cmd":"x"})", Kind::ignored, ""},
      {R"({"id":1,"page":"p","token":"u","cmd":"x"})", Kind::ignored, ""},
      {R"({"id":1,"page":"p","token":["t"],"cmd":"x"})", Kind::ignored, ""},
      {R"({"id":1,"page":"p","token":"u","cmd":"x","args":{"a":tru}})", Kind::ignored, ""},
      {R"({"id":1,"page":"p","token":"t","token":"u","cmd":"x"})", Kind::ignored, ""},
      {"not json", Kind::ignored, ""},
      // Ours, but no call id or page to answer.
      {R"({"page":"p","token":"t","cmd":"x"})", Kind::ignored, ""},
      {R"({"id":1.5,"page":"p","token":"t","cmd":"x"})", Kind::ignored, ""},
      {R"({"id":1,"token":"t","cmd":"x"})", Kind::ignored, ""},
      // Ours and answerable: a rejection that says what is wrong.
      {R"({"id":1,"page":"p","token":"t"})", Kind::rejected, "bridge message has no cmd"},
      {R"({"id":1,"page":"p","token":"t","cmd":7})", Kind::rejected, "bridge message has no cmd"},
      {R"({"id":1,"page":"p","token":"t","cmd":"perform_pet_action","args":{"languageOverride":null,"action":tru}})",
       Kind::rejected,
       "invalid args `action` for command `perform_pet_action`: the value is not valid JSON: parse error at line 1, "
       "column 4: syntax error while parsing value - invalid literal; last read: 'tru'"},
      {R"({"id":1,"page":"p","token":"t","cmd":"x","args":{"a":[1,{"b":2})", Kind::rejected,
       "invalid args `a` for command `x`: the value is not valid JSON: parse error at line 1, column 11: syntax error "
       "while parsing array - unexpected end of input; expected ']'"},
      {R"({"id":1,"page":"p","token":"t","cmd":"x","args":{"a":1)", Kind::rejected,
       "the arguments of command `x` are not valid JSON"},
      {R"({"id":1,"page":"p","token":"t","cmd":"x","args":[})", Kind::rejected,
       "the arguments of command `x` are not valid JSON"},
      {R"({"id":1,"page":"p","token":"t","cmd":"x","args":{}}garbage)", Kind::rejected,
       "bridge message is not valid JSON: parse error at line 1, column 52: syntax error while parsing value - "
       "invalid literal; last read: '\"args\":{}}g'; expected end of input"},
  };
  // Errors inside one argument report positions within that argument's own text. For `[1,{"b":2}`,
  // which is 10 characters and cut short, the column is 11. A message-level error counts in the
  // whole text: `{"id":1,...,"args":{}}` is 51 characters, so the stray 'g' is at column 52.
  for (const auto& c : cases) {
    // The expected token is "t", so "u", a token array and disagreeing duplicate token keys all
    // count as foreign.
    const auto intake = desktop::read_bridge_message(c.text, "t");
    EXPECT_EQ(intake.kind, c.kind) << c.text;
    if (c.kind == Kind::request) {
      EXPECT_EQ(intake.request.args.dump(), c.error) << c.text;
    }
    if (c.kind == Kind::rejected) {
      EXPECT_EQ(intake.error, c.error) << c.text;
      // A rejection keeps page "p" and id 1 from the message so that reject_script can address the
      // waiting call. Every rejected case uses these two values.
      EXPECT_EQ(intake.request.page, "p");
      EXPECT_EQ(intake.request.id, 1);
    }
  }
}

// is_own_origin accepts only the app scheme with host exactly "localhost" and no port; a path,
// query or fragment may follow. A longer host such as localhost.evil, a port, another host or
// scheme, and the empty string are refused.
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

// json_string quotes and escapes text, and a byte that is not UTF-8 becomes U+FFFD instead of
// failing.
TEST(BridgeScripts, EncodeTextAsJsonStringsEvenWhenItIsNotUtf8) {
  EXPECT_EQ(desktop::json_string("a\"b\n"), R"("a\"b\n")");
  EXPECT_EQ(desktop::json_string("\xFF"), "\"\xEF\xBF\xBD\"");
  // reject_script tests the IPC global before calling settle with page, id, false and the message
  // as a JSON string. In a page without the bridge the expression therefore yields undefined and
  // calls nothing.
  EXPECT_EQ(desktop::reject_script("p", 3, "Command x not found"),
            R"(window.__TAVIZO_SHELL_IPC__&&window.__TAVIZO_SHELL_IPC__.settle("p",3,false,"Command x not found");)");
}

// Runs the injected script in a bare JavaScript context that stands in for the page.
class InjectedScript : public ::testing::Test {
 protected:
  // Script run before the bridge's (the web process's helper, say).
  virtual std::string prelude() const { return ""; }

  void SetUp() override {
    // One virtual machine for the whole run: tearing a JavaScriptCore VM down
    // calls back into template code of this binary that the sanitizer's
    // type check cannot see through.
    static JSCVirtualMachine* machine = jsc_virtual_machine_new();
    // Each test gets its own context, released in TearDown, so globals set by one test never reach
    // the next.
    context = jsc_context_new_with_virtual_machine(machine);
    // getRandomValues fills 1, 2, 3 and so on, so whatever the script draws from it is the same on
    // every run. The handler splits each posted text on newlines: batches keeps one entry per
    // message and posted one per call. fetch records URL, method and body and answers from served;
    // an entry marked lost rejects the way a failed load does.
    run(R"JS(
      var window = globalThis;
      window.top = window;
      var posted = [];   // every call, one entry each
      var batches = [];  // what reached the message handler
      var crypto = { getRandomValues(a) { for (let i = 0; i < a.length; i++) a[i] = i + 1; return a; } };
      window.webkit = { messageHandlers: { tavizo: { postMessage(m) { batches.push(m); posted.push(...m.split("\n")); } } } };
      var console = { error() {} };
      // Our scheme as the page's fetch reaches it: `served` by URL, else 404.
      var fetched = [];
      var served = {};
      window.fetch = (url, init) => {
        fetched.push([url, (init && init.method) || "GET", init && init.body]);
        const r = served[url] || { status: 404, body: "not served" };
        if (r.lost) return Promise.reject(new TypeError("Load failed"));
        return Promise.resolve({ ok: r.status >= 200 && r.status < 300, status: r.status, text: () => Promise.resolve(r.body) });
      };
    )JS");
    // The prelude runs before the bridge script, so a helper it defines already exists when the
    // bridge starts.
    run(prelude());
    run(desktop::bridge_user_script("secret-token"));
  }
  void TearDown() override { g_object_unref(context); }

  // run evaluates code and returns the result as text, so JavaScript undefined comes back as
  // "undefined", which several tests compare against. An exception is reported as a test failure
  // and then cleared, so later calls in the same test still run.
  std::string run(const std::string& code) {
    JSCValue* value = jsc_context_evaluate(context, code.c_str(), static_cast<gssize>(code.size()));
    if (JSCException* exception = jsc_context_get_exception(context)) {
      ADD_FAILURE() << jsc_exception_get_message(exception) << " in " << code;
      jsc_context_clear_exception(context);
    }
    char* text = jsc_value_to_string(value);
    // A null conversion result is returned as an empty string.
    std::string out = text ? text : "";
    g_free(text);
    g_object_unref(value);
    return out;
  }

  // posted parses the call at the given index as a bridge request. A failed parse is recorded and
  // a default request is returned, so the test still reaches its other checks.
  desktop::BridgeRequest posted(int index) {
    auto request = desktop::parse_bridge_request(run("posted[" + std::to_string(index) + "]"));
    EXPECT_TRUE(request.has_value());
    return request.value_or(desktop::BridgeRequest{});
  }

  // Created in SetUp and unreferenced in TearDown; no test keeps it longer.
  JSCContext* context = nullptr;
};

// The two invokes become two posted calls with distinct ids. The reply for "nope" runs first, so
// the recorded outcome follows settle order, not call order.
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
  // The resolved value keeps "__proto__" as an ordinary key, as the expected outcome shows,
  // instead of changing the object's prototype.
  run(desktop::resolve_script(first.page, first.id, R"({"__proto__":{"x":1},"name":"Tavizo"})"));
  // A second answer to the same call, and an answer meant for another page, change nothing.
  run(desktop::resolve_script(first.page, first.id, "2"));
  run(desktop::resolve_script("another-page", first.id, "3"));
  EXPECT_EQ(run("JSON.stringify(outcome)"),
            R"([["err","Command nope not found"],["ok",{"__proto__":{"x":1},"name":"Tavizo"}]])");
}

// listen resolves to an unlisten function, kept in stop. The second listener throws, yet the first
// still records its event. Only the first pressed event is recorded: nothing listens for released,
// and the later pressed event comes after unlisten.
TEST_F(InjectedScript, ListenersGetEventsUntilTheyUnlisten) {
  run(R"JS(var got = []; var stop;
    __TAVIZO_SHELL__.listen("kesto://voice-shortcut-pressed", (e) => got.push([e.event, e.payload])).then((u) => (stop = u));
    __TAVIZO_SHELL__.listen("kesto://voice-shortcut-pressed", () => { throw new Error("a failing listener"); });)JS");
  // nullptr becomes a JSON null payload, which shows as null in got.
  run(desktop::emit_script("kesto://voice-shortcut-pressed", nullptr));
  run(desktop::emit_script("kesto://voice-shortcut-released", nullptr));
  run("stop()");
  run(desktop::emit_script("kesto://voice-shortcut-pressed", json{{"a", 1}}));
  EXPECT_EQ(run("JSON.stringify(got)"), R"([["kesto://voice-shortcut-pressed",null]])");
}

// The plain assignment leaves the global in place, and its descriptor reports it as not
// configurable.
TEST_F(InjectedScript, TheGlobalCannotBeReplacedAndIsNotDefinedTwice) {
  run(R"JS(window.__TAVIZO_SHELL__ = { invoke() { return "fake"; } };)JS");
  EXPECT_EQ(run("typeof __TAVIZO_SHELL__.listen"), "function");
  const std::string before = run("String(Object.getOwnPropertyDescriptor(window, '__TAVIZO_SHELL__').configurable)");
  EXPECT_EQ(before, "false");
  // Running the script again with another token keeps the first bridge, so calls still carry
  // "secret-token".
  run(desktop::bridge_user_script("other-token"));  // a second injection keeps the first
  run(R"JS(__TAVIZO_SHELL__.invoke("x"))JS");
  EXPECT_EQ(posted(0).token, "secret-token");
}

// The script names no global of its own: each comes from the settings the
// program writes from the protocol's names, which the helper shares.
TEST_F(InjectedScript, TakesThePagesNamesFromItsSettings) {
  // The settings are the text before the first ";\n". Each global name must occur there and
  // nowhere after, and the handler name must not appear quoted after it either. In this fixture no
  // helper was defined, so the native global has no descriptor on window while the other two are
  // defined.
  const std::string script = desktop::bridge_user_script("t");
  const auto settings_end = script.find(";\n");
  ASSERT_NE(settings_end, std::string::npos);
  for (const char* global : {desktop::kShellGlobal, desktop::kIpcGlobal, desktop::kNativeGlobal}) {
    EXPECT_NE(script.substr(0, settings_end).find(global), std::string::npos) << global;
    EXPECT_EQ(script.find(global, settings_end), std::string::npos) << global << " spelled by the script itself";
    EXPECT_EQ(run(std::string("typeof Object.getOwnPropertyDescriptor(window, '") + global + "')"),
              global == desktop::kNativeGlobal ? "undefined" : "object")
        << global;
  }
  EXPECT_EQ(script.find(std::string("\"") + desktop::kMessageHandler + "\"", settings_end), std::string::npos);
  // static_assert requires is_own_origin to be usable at compile time and to accept kAppOrigin.
  static_assert(desktop::is_own_origin(desktop::kAppOrigin));
}

// Serialising a cyclic object throws, so the call rejects with a string before anything is posted.
TEST_F(InjectedScript, ArgumentsThatCannotBeSentRejectAtOnce) {
  run(R"JS(var why; var loop = {}; loop.self = loop;
    __TAVIZO_SHELL__.invoke("x", loop).catch((e) => (why = typeof e));)JS");
  EXPECT_EQ(run("why"), "string");
  EXPECT_EQ(run("posted.length"), "0");
}

// The native side as the message handler runs it, with a stand-in router:
// "echo" answers its arguments, "broken_reply" answers text that is not JSON,
// the names of the issue's calls answer null, anything else is not found.
std::string native_answer(const desktop::BridgeIntake& intake) {
  using Kind = desktop::BridgeIntake::Kind;
  // native_answer turns an intake into the script the native side would run. It returns nothing
  // for ignored, reject_script with the intake's error for rejected, and otherwise a reply chosen
  // by cmd.
  const auto& r = intake.request;
  if (intake.kind == Kind::ignored) return "";
  if (intake.kind == Kind::rejected) return desktop::reject_script(r.page, r.id, intake.error);
  if (r.cmd == "echo")
    return desktop::resolve_script(r.page, r.id, r.args.dump(-1, ' ', false, json::error_handler_t::replace));
  // "{nope" makes the page's own JSON parse of the reply fail, which the last case of
  // EveryCallSettles checks.
  if (r.cmd == "broken_reply") return desktop::resolve_script(r.page, r.id, "{nope");
  if (r.cmd == "bootstrap_voxa" || r.cmd == "perform_pet_action" || r.cmd == "plugin:app|version")
    return desktop::resolve_script(r.page, r.id, "null");
  return desktop::reject_script(r.page, r.id, "Command " + r.cmd + " not found");
}

// Each case makes one call, lets on_the_way alter the posted text, reads that text as the native
// side does, runs the answer and records how the promise settled. Calls that fail inside the page
// post nothing and skip the native step, but they must still settle.
TEST_F(InjectedScript, EveryCallSettles) {
  struct Case {
    const char* name;
    const char* call;                                    // a JavaScript expression: the promise of one call
    std::function<std::string(std::string)> on_the_way;  // what happens to the message before it is read
    std::string outcome;                                 // ["ok", value] or ["err", text], as JSON
  };
  // replace returns a step that swaps the first occurrence of from for to. It records a failure
  // when from is absent, so a pattern that no longer matches cannot pass unnoticed.
  auto replace = [](std::string from, std::string to) {
    return [=](std::string message) {
      const auto at = message.find(from);
      EXPECT_NE(at, std::string::npos) << from << " in " << message;
      if (at != std::string::npos) message.replace(at, from.size(), to);
      return message;
    };
  };
  const Case cases[] = {
      {"lone lead, no args read", R"(__TAVIZO_SHELL__.invoke("bootstrap_voxa", {zzz: "\ud800"}))", nullptr,
       R"(["ok",null])"},
      {"lone trail in a read argument", R"(__TAVIZO_SHELL__.invoke("echo", {action: "x\udc00y"}))", nullptr,
       "[\"ok\",{\"action\":\"x\xEF\xBF\xBDy\"}]"},
      {"lone surrogate, unknown command", R"(__TAVIZO_SHELL__.invoke("Nope", {zzz: "\ud800"}))", nullptr,
       R"(["err","Command Nope not found"])"},
      {"lone surrogate, shell operation", R"(__TAVIZO_SHELL__.invoke("plugin:app|version", {zzz: "\udfff"}))", nullptr,
       R"(["ok",null])"},
      {"a cut emoji and a whole one", R"(__TAVIZO_SHELL__.invoke("echo", {t: "\ud83d\ude00\ud83d"}))", nullptr,
       "[\"ok\",{\"t\":\"\xF0\x9F\x98\x80\xEF\xBF\xBD\"}]"},
      {"unknown command", R"(__TAVIZO_SHELL__.invoke("Nope"))", nullptr, R"(["err","Command Nope not found"])"},
      {"invalid JSON in an argument", R"(__TAVIZO_SHELL__.invoke("perform_pet_action", {action: "feed"}))",
       replace(R"("feed")", "fe\"ed"),
       R"(["err","invalid args `action` for command `perform_pet_action`: the value is not valid JSON: parse error at line 1, column 2: syntax error while parsing value - invalid literal; last read: 'fe'"])"},
      {"message cut short", R"(__TAVIZO_SHELL__.invoke("echo", {a: [1, 2], b: 3}))", replace("2],\"b\":3}}", "2]"),
       R"(["err","the arguments of command `echo` are not valid JSON"])"},
      {"missing command", R"(__TAVIZO_SHELL__.invoke("echo"))", replace(R"("cmd":"echo",)", ""),
       R"(["err","bridge message has no cmd"])"},
      {"command of the wrong type", R"(__TAVIZO_SHELL__.invoke("echo"))", replace(R"("echo")", "[1]"),
       R"(["err","bridge message has no cmd"])"},
      {"arguments that are not an object", R"(__TAVIZO_SHELL__.invoke("echo", 5))", nullptr, R"(["ok",5])"},
      {"arguments that cannot be written", R"(__TAVIZO_SHELL__.invoke("echo", {n: 1n}))", nullptr,
       R"(["err","JSON.stringify cannot serialize BigInt."])"},
      {"a name that cannot be read", R"(__TAVIZO_SHELL__.invoke({toString() { throw "no name"; }}))", nullptr,
       R"(["err","no name"])"},
      {"a reply that is not JSON", R"(__TAVIZO_SHELL__.invoke("broken_reply"))", nullptr,
       R"(["err","malformed reply: JSON Parse error: Expected '}'"])"},
  };
  // outcome maps each case name to its settle result; json_string quotes the names so they can
  // serve as keys in the generated script.
  run("var outcome = {};");
  for (const auto& c : cases) {
    const std::string before = run("posted.length");
    run(std::string("(") + c.call + ").then((v) => (outcome[" + desktop::json_string(c.name) +
        "] = [\"ok\", v]), (e) => (outcome[" + desktop::json_string(c.name) + "] = [\"err\", e]));");
    // Only a call that added a message gets a native answer.
    if (run("posted.length") != before) {
      std::string message = run("posted[posted.length - 1]");
      if (c.on_the_way) message = c.on_the_way(message);
      const std::string answer = native_answer(desktop::read_bridge_message(message, "secret-token"));
      EXPECT_FALSE(answer.empty()) << c.name << ": no answer to " << message;
      run(answer);
    }
    EXPECT_EQ(run("JSON.stringify(outcome[" + desktop::json_string(c.name) + "])"), c.outcome) << c.name;
  }
  // Each case must leave exactly one key; a call that never settled would leave its key absent and
  // fail this count.
  EXPECT_EQ(run("Object.keys(outcome).length"), std::to_string(std::size(cases)));
}

// Calls made within one run travel as one message, one call per line, while the call made in a
// later run starts a second batch. The native answers, joined by newlines into a single script,
// still settle each call on its own.
TEST_F(InjectedScript, CallsOfOneTurnTravelAsOneMessageAndAreAnsweredEachOnItsOwn) {
  run(R"JS(var got = [];
    for (const name of ["cursor_position", "outer_position", "scale_factor"])
      __TAVIZO_SHELL__.invoke("echo", { name }).then((v) => got.push(v.name));)JS");
  run(R"JS(__TAVIZO_SHELL__.invoke("echo", { name: "later" }).then((v) => got.push(v.name));)JS");
  EXPECT_EQ(run("batches.length"), "2");
  const std::string first = run("batches[0]");
  const auto lines = desktop::split_bridge_batch(first);
  ASSERT_EQ(lines.size(), 3u);
  // The answers, joined the way the native side joins a burst of them.
  std::string answers;
  // The string_views from split_bridge_batch point into first, which outlives the loop.
  for (const auto line : lines) answers += native_answer(desktop::read_bridge_message(line, "secret-token")) + "\n";
  answers += native_answer(desktop::read_bridge_message(run("batches[1]"), "secret-token"));
  run(answers);
  EXPECT_EQ(run("JSON.stringify(got)"), R"(["cursor_position","outer_position","scale_factor","later"])");
}

// {"t":"…"} adds 8 characters to its string. A string of limit - 8 gives arguments of exactly
// limit, which stay in the message; limit - 7 gives limit + 1, which goes out by upload.
TEST_F(InjectedScript, LargeArgumentsArePostedAndLargeAnswersFetchedByPass) {
  const std::size_t limit = desktop::kLargePayload;
  const std::string call_at = "tavizo://localhost/.bridge/call/";
  const std::string answer_at = "tavizo://localhost/.bridge/answer/";
  run(R"JS(var outcome = {};
    var keep = (name, p) => p.then((v) => (outcome[name] = ["ok", v]), (e) => (outcome[name] = ["err", e]));)JS");
  // {"t":"..."}: arguments of exactly the limit stay in the message, one character more are posted.
  run("keep('inline', __TAVIZO_SHELL__.invoke('echo', {t: 'x'.repeat(" + std::to_string(limit - 8) + ")}));");
  run("keep('posted', __TAVIZO_SHELL__.invoke('import_local_backup', {t: 'y'.repeat(" + std::to_string(limit - 7) +
      ")}));");
  const auto inline_call = posted(0);
  const auto posted_call = posted(1);
  EXPECT_FALSE(inline_call.upload);
  EXPECT_EQ(inline_call.args["t"].get<std::string>().size(), limit - 8);
  EXPECT_TRUE(posted_call.upload);
  // A posted call's message carries only the call's fields and the upload flag, not the arguments.
  EXPECT_EQ(run("posted[1].length < 200"), "true") << "the message itself stays small";

  run(native_answer(desktop::read_bridge_message(run("posted[0]"), "secret-token")));
  EXPECT_EQ(run("outcome.inline[1].t.length"), std::to_string(limit - 8));

  // The pass for another page is ignored; ours posts the arguments once.
  run(desktop::upload_script("another-page", posted_call.id, "pass-1"));
  // A pass addressed to another page triggers no fetch.
  EXPECT_EQ(run("fetched.length"), "0");
  run("served['" + call_at + "pass-1'] = { status: 204, body: '' };");
  // For the right page, upload_script POSTs the serialized arguments to the call URL named by the
  // pass. Repeating the same pass causes no second fetch, so fetched.length stays 1.
  run(desktop::upload_script(posted_call.page, posted_call.id, "pass-1"));
  run(desktop::upload_script(posted_call.page, posted_call.id, "pass-1"));
  EXPECT_EQ(run("fetched.length"), "1");
  EXPECT_EQ(run("fetched[0][0] + ' ' + fetched[0][1]"), call_at + "pass-1 POST");
  // read_bridge_args reads the POST body the way the native side reads uploaded arguments.
  const auto args = desktop::read_bridge_args(posted_call.cmd, run("fetched[0][2]"));
  ASSERT_TRUE(args.has_value());
  EXPECT_EQ(args->at("t"), std::string(limit - 7, 'y'));
  EXPECT_EQ(run("outcome.posted"), "undefined") << "the post alone settles nothing";

  // Its answer waits behind passes too, one a part, fetched in order and joined.
  run("var whole = JSON.stringify('z'.repeat(" + std::to_string(limit) + "));");
  // whole is the JSON text of limit 'z' characters plus two quotes, limit + 2 in all, split at
  // character 1000 across two passes.
  run("served['" + answer_at + "pass-2'] = { status: 200, body: whole.slice(0, 1000) };");
  run("served['" + answer_at + "pass-3'] = { status: 200, body: whole.slice(1000) };");
  // The arguments are page, id, success flag, comma-separated passes fetched in order, and the
  // declared total length, here limit + 2 to match whole.
  run(desktop::fetch_answer_script(posted_call.page, posted_call.id, true, "pass-2,pass-3", limit + 2));
  EXPECT_EQ(run("outcome.posted[0] + ' ' + outcome.posted[1].length"), "ok " + std::to_string(limit));
  EXPECT_EQ(run("fetched.slice(1).map((f) => f[0] + ' ' + f[1]).join()"),
            answer_at + "pass-2 GET," + answer_at + "pass-3 GET");

  // A rejection by pass, and passes our scheme refuses.
  run(R"JS(keep("refused", __TAVIZO_SHELL__.invoke("echo"));
    keep("lost answer", __TAVIZO_SHELL__.invoke("echo"));
    keep("lost upload", __TAVIZO_SHELL__.invoke("echo", { t: "w".repeat()JS" +
      std::to_string(2 * limit) + ") }));");
  // refused is answered with ok false through pass-9, whose 14 characters are "a long refusal".
  // pass-4 and pass-5 are not served, so fetch gets 404, and each failure text ends with the body
  // "not served".
  const auto refused = posted(2), lost_answer = posted(3), lost_upload = posted(4);
  run("served['" + answer_at + "pass-9'] = { status: 200, body: 'a long refusal' };");
  run(desktop::fetch_answer_script(refused.page, refused.id, false, "pass-9", 14));
  run(desktop::fetch_answer_script(lost_answer.page, lost_answer.id, true, "pass-4", 10));
  run(desktop::upload_script(lost_upload.page, lost_upload.id, "pass-5"));
  // A post that failed on its way may have reached the program: the call waits
  // for the program's answer (here the refusal once its pass expired unused).
  run(R"JS(keep("post failed", __TAVIZO_SHELL__.invoke("import_local_backup", { t: "v".repeat()JS" +
      std::to_string(2 * limit) + ") }));");
  const auto post_failed = posted(5);
  // lost makes fetch reject like a network failure. Unlike a 404, this leaves the call pending
  // until the program answers.
  run("served['" + call_at + "pass-6'] = { lost: true };");
  run(desktop::upload_script(post_failed.page, post_failed.id, "pass-6"));
  EXPECT_EQ(run("String(outcome['post failed'])"), "undefined");
  run(desktop::reject_script(post_failed.page, post_failed.id, "the arguments did not arrive"));
  EXPECT_EQ(run("JSON.stringify(outcome['post failed'])"), R"(["err","the arguments did not arrive"])");
  EXPECT_EQ(run("JSON.stringify([outcome.refused, outcome['lost answer'], outcome['lost upload']])"),
            R"([["err","a long refusal"],["err","the answer could not be fetched: not served"],)"
            R"(["err","the arguments could not be sent: not served"]])");
}

// Posted arguments give the same results as a message's args: a per-key error with the position
// inside that value, a structure error otherwise, and repaired lone surrogates. An empty body
// counts as a structure error.
TEST(BridgeArgs, PostedArgumentsReadLikeThoseOfAMessage) {
  struct Case {
    const char* text;
    std::string out;  // the compact arguments, or the error
  };
  const Case cases[] = {
      {R"({"rawBackup":"abc"})", R"({"rawBackup":"abc"})"},
      {R"({"t":"x\udc00y"})", "{\"t\":\"x\xEF\xBF\xBDy\"}"},
      {R"({"action":tru})",
       "invalid args `action` for command `x`: the value is not valid JSON: parse error at line 1, column 4: syntax "
       "error while parsing value - invalid literal; last read: 'tru'"},
      {R"({"a":1)", "the arguments of command `x` are not valid JSON"},
      {"", "the arguments of command `x` are not valid JSON"},
  };
  for (const auto& c : cases) {
    const auto read = desktop::read_bridge_args("x", c.text);
    // read holds the value on success and error().text otherwise.
    EXPECT_EQ(read ? read->dump() : read.error().text, c.out) << c.text;
  }
}

// Arguments holding a string of kLargePayload characters must read exactly as json::parse reads
// them, whatever whitespace, nesting, escapes, multibyte text or duplicate keys surround that
// string.
TEST(BridgeArgs, LargePostedArgumentsReadAsTheJsonReaderReadsThem) {
  const std::string big(desktop::kLargePayload, 'Q');
  const std::string valid[] = {
      R"({"rawBackup":")" + big + R"("})",
      R"({"path":"/tmp/x.tavizo","contents":")" + big + R"("})",
      R"({"a":1,"a":")" + big + R"("})",
      R"({"t":")" + big + R"(\n\"\u00e9"})",
      "{\"t\":\"" + big + "\xC3\xA9\xF0\x9F\x99\x82\"}",
      R"({"o":{"x":[1,2,{"y":"z\"}"}]},"t":")" + big + R"(","n":null})",
      " {\n \"t\" : \"" + big + "\" , \"n\" : -1.5e3, \"b\":[true,false] }\t",
      R"({})",
      R"([")" + big + R"("])",
  };
  for (const auto& text : valid) {
    const auto read = desktop::read_bridge_args("x", text);
    ASSERT_TRUE(read.has_value()) << read.error().text;
    EXPECT_EQ(*read, json::parse(text)) << text.substr(0, 40);
  }
  // Not of the plain shape: as before, repaired or refused with the same texts.
  const auto repaired = desktop::read_bridge_args("x", "{\"t\":\"" + big + "\xFF\"}");
  ASSERT_TRUE(repaired.has_value());
  EXPECT_EQ(repaired->at("t"), big + "\xEF\xBF\xBD");
  for (const std::string& bad :
       {"{\"t\":\"" + big + "\x01\"}", R"({"t":")" + big, R"({"t":")" + big + R"("} x)", R"({"t":")" + big + R"(",})"})
    EXPECT_FALSE(desktop::read_bridge_args("x", bad).has_value()) << bad.substr(0, 40);
}

// Each non-empty line is one call. Empty lines, a trailing newline included, give no entry, and
// empty input gives an empty list.
TEST(BridgeBatch, SplitsOneCallALineAndDropsEmptyLines) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(desktop::split_bridge_batch(R"({"id":1})"), V{R"({"id":1})"});
  EXPECT_EQ(desktop::split_bridge_batch("a\nb\n\nc\n"), (V{"a", "b", "c"}));
  EXPECT_EQ(desktop::split_bridge_batch(""), V{});
  EXPECT_EQ(desktop::split_bridge_batch("\n"), V{});
}

// "secret-token" and its replacement are both 12 characters, so the rest of the message stays
// intact. read_bridge_message ignores the result and no answer script runs, so the call stays
// pending.
TEST_F(InjectedScript, AMessageWithoutTheSecretIsNotAnswered) {
  run(R"JS(var settled = false;
    __TAVIZO_SHELL__.invoke("echo", {}).then(() => (settled = true), () => (settled = true));)JS");
  std::string message = run("posted[0]");
  message.replace(message.find("secret-token"), 12, "guessed-key!");
  EXPECT_EQ(desktop::read_bridge_message(message, "secret-token").kind, desktop::BridgeIntake::Kind::ignored);
  EXPECT_EQ(run("String(settled)"), "false");
}

}  // namespace

namespace {

// The page with our helper in its web process: a stand-in that keeps what
// the page hands it and gives out the pieces of `answers` by handle. While
// `kept` holds, it still has the memory of the string answer read last and
// notes the calls sent back with it in `sentBack`. Timers wait in `turns`
// (or in `later`, from a second on) until the test runs them.
class InjectedScriptWithHelper : public InjectedScript {
 protected:
  // The helper defined here is in place before the bridge runs. begin opens a call handle; append
  // adds a piece and returns false for an unknown handle or a piece starting with "refuse"; finish
  // stores the head; drop discards an open call. read returns the next piece or null when none is
  // left, and throws once the answer is deleted. again records a sent-back text unless kept is
  // false. setTimeout defers work to turns, or to later from 1000 ms on.
  std::string prelude() const override {
    return R"JS(
      var turns = [];
      var later = [];  // timers of a second or more, run by runLater()
      var setTimeout = (step, ms, ...rest) => (ms >= 1000 ? later : turns).push(() => step(...rest));
      var runLater = () => { while (later.length) later.shift()(); };
      var runTurns = () => { let n = 0; while (turns.length) { turns.shift()(); n++; } return n; };
      var calls = {};     // handle -> {pieces, head}
      var answers = {};   // handle -> pieces still to read
      var released = [];
      var kept = true;
      var sentBack = [];  // [answer handle, head]
      let nextHandle = 1;
      var openNow = 0, mostOpen = 0;  // calls begun and not yet finished or dropped
      window.__TAVIZO_SHELL_NATIVE__ = {
        begin() { calls[nextHandle] = { pieces: [], head: null }; mostOpen = Math.max(mostOpen, ++openNow); return nextHandle++; },
        append(h, text) { if (!calls[h] || text.startsWith("refuse")) return false; calls[h].pieces.push(text); return true; },
        finish(h, head) { calls[h].head = head; openNow--; return true; },
        drop(h) { if (calls[h]) openNow--; delete calls[h]; },
        // Like the helper, an answer it no longer holds throws.
        read(h) { const left = answers[h]; if (!left) throw "the answer is no longer held"; return left.length ? left.shift() : null; },
        release(h) { released.push(h); },
        again(h, head) { if (!kept) return false; sentBack.push([h, head]); return true; },
      };
    )JS";
  }
};

// piece is 4 << 20 = 4194304 characters. big is piece - 1 'a's, a surrogate pair, then 300000
// 'b's. The pair cannot fit in the first piece's one remaining slot, so the first piece has piece
// - 1 characters and the second 2 + 300000 = 300002.
TEST_F(InjectedScriptWithHelper, ALargeStringArgumentTravelsInPiecesBesideTheOtherArguments) {
  EXPECT_EQ(run("typeof window.__TAVIZO_SHELL_NATIVE__"), "undefined") << "the page's own scripts never see the helper";
  const std::size_t piece = 4 << 20;  // the page script's piece
  // A surrogate pair across the first piece's end stays whole in the second.
  run("var big = 'a'.repeat(" + std::to_string(piece - 1) + ") + '\\u{1F600}' + 'b'.repeat(300000);");
  run(R"JS(var outcome = [];
    __TAVIZO_SHELL__.invoke("echo", { small: 1 });
    __TAVIZO_SHELL__.invoke("import_local_backup", { rawBackup: big, note: "n" }).then((v) => outcome.push(v));)JS");
  // The small call is posted while the large one begins. One piece is appended at once, and
  // runTurns then runs one deferred step, which appends the rest.
  EXPECT_EQ(run("posted.length"), "1") << "the waiting small call went first";
  EXPECT_EQ(run("calls[1].pieces.length"), "1") << "one piece a turn";
  EXPECT_EQ(run("runTurns()"), "1");
  EXPECT_EQ(run("calls[1].pieces.map((p) => p.length).join()"),
            std::to_string(piece - 1) + "," + std::to_string(300002));
  EXPECT_EQ(run("calls[1].pieces.join('') === big"), "true");
  auto head = desktop::parse_bridge_request(run("calls[1].head"));
  ASSERT_TRUE(head.has_value());
  EXPECT_EQ(head->cmd, "import_local_backup");
  EXPECT_EQ(head->part, "rawBackup");
  // The head carries the other arguments, names in part the key sent in pieces, and has handoff
  // set.
  EXPECT_EQ(head->args, json({{"note", "n"}}));
  EXPECT_TRUE(head->handoff);
  EXPECT_TRUE(posted(0).handoff) << "every call says its answers may come in shared memory";

  // Large arguments without one large string go whole; a refused piece fails the call.
  run(R"JS(var why;
    __TAVIZO_SHELL__.invoke("echo", { list: ["x".repeat(300000)] });
    __TAVIZO_SHELL__.invoke("echo", { t: "refuse" + "x".repeat(300000) }).catch((e) => (why = e));)JS");
  // An array holding a large string is not split by key: its whole serialized arguments go in
  // pieces, and the head says upload.
  EXPECT_EQ(run("calls[2].head.includes('\"upload\":true') && calls[2].pieces.join('') === JSON.stringify({list: "
                "['x'.repeat(300000)]})"),
            "true");
  // A refused append rejects the call with this text and drops its memory, so calls[3] no longer
  // exists.
  EXPECT_EQ(run("String(why)"), "the arguments could not be sent: the helper refused a piece");
  EXPECT_EQ(run("String(calls[3])"), "undefined") << "its memory was dropped";
}

TEST_F(InjectedScriptWithHelper, AnAnswerInSharedMemoryIsReadAPiecePerTurn) {
  run(R"JS(var outcome = {};
    var keep = (name, p) => p.then((v) => (outcome[name] = ["ok", v]), (e) => (outcome[name] = ["err", e]));
    keep("text", __TAVIZO_SHELL__.invoke("export_local_backup"));
    keep("json", __TAVIZO_SHELL__.invoke("bootstrap_voxa"));
    keep("refused", __TAVIZO_SHELL__.invoke("echo"));
    keep("unread", __TAVIZO_SHELL__.invoke("echo"));
    answers[5] = ["T".repeat(200000), "U".repeat(100000)];
    answers[6] = ['{"a":', '1}'];
    answers[7] = ["a long ", "refusal"];)JS");
  const auto text = posted(0), payload = posted(1), refused = posted(2), unread = posted(3);
  // Declared as long as the pieces the stand-in holds for the handle.
  const auto deliver = [&](const desktop::BridgeRequest& r, bool ok, const std::string& handle, const char* form) {
    run("__TAVIZO_SHELL_IPC__.deliver(" + desktop::json_string(r.page) + "," + std::to_string(r.id) + "," +
        (ok ? "true" : "false") + "," + handle + ",'" + form + "', (answers[" + handle + "] || []).join('').length)");
  };
  deliver(text, true, "5", "ascii");
  deliver(payload, true, "6", "json");
  deliver(refused, false, "7", "json");
  deliver(unread, true, "'the answer could not be read'", "text");
  // Handle 6 is already being read for another call, so this second delivery for text changes
  // nothing, and text still settles from handle 5.
  deliver(text, true, "6", "ascii");  // a call already being read is not read twice
  EXPECT_EQ(run("outcome.text"), "undefined") << "nothing settles before its last piece";
  // Pieces are read one per turn, so a call settles only once runTurns has drained the queue.
  run("runTurns()");
  EXPECT_EQ(run("JSON.stringify([outcome.json, outcome.refused, outcome.unread])"),
            R"([["ok",{"a":1}],["err","a long refusal"],["err","the answer could not be read"]])");
  EXPECT_EQ(run("outcome.text[1] === 'T'.repeat(200000) + 'U'.repeat(100000)"), "true");

  // The text goes back out (saved to a file, say) as the memory it came in,
  // nothing of it written again.
  run(R"JS(__TAVIZO_SHELL__.invoke("plugin:fs|write_text_file", { path: "/p", contents: outcome.text[1] });)JS");
  // Sending back exactly the string read from handle 5 calls again with that handle and a head
  // instead of appending pieces. The head carries path and part "contents", and no call is begun.
  EXPECT_EQ(run("JSON.stringify(sentBack.map((s) => s[0]))"), "[5]");
  auto back = desktop::parse_bridge_request(run("sentBack[0][1]"));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->cmd, "plugin:fs|write_text_file");
  EXPECT_EQ(back->part, "contents");
  EXPECT_EQ(back->args, json({{"path", "/p"}}));
  EXPECT_EQ(run("String(calls[1])"), "undefined");

  // Once the helper has let that memory go, the text goes in the pieces it came in.
  run(R"JS(keep("again", __TAVIZO_SHELL__.invoke("export_local_backup"));
    answers[8] = ["V".repeat(200000), "W".repeat(100000)];)JS");
  deliver(posted(4), true, "8", "ascii");
  // With kept false, again refuses, so the text is begun and appended in the 200000 and 100000
  // pieces it arrived in.
  run("runTurns(); kept = false;");
  run(R"JS(__TAVIZO_SHELL__.invoke("plugin:fs|write_text_file", { path: "/q", contents: outcome.again[1] }); runTurns();)JS");
  EXPECT_EQ(run("sentBack.length"), "1");
  EXPECT_EQ(run("calls[1].pieces.map((p) => p.length).join()"), "200000,100000");
  EXPECT_EQ(desktop::parse_bridge_request(run("calls[1].head"))->args, json({{"path", "/q"}}));

  // The memory of an answer the page sends nothing of goes when another large text is sent.
  run(R"JS(keep("third", __TAVIZO_SHELL__.invoke("export_local_backup"));
    answers[9] = ["X".repeat(300000)];)JS");
  deliver(posted(5), true, "9", "ascii");
  // Sending a different large text releases the memory still held for handle 9.
  run("runTurns(); released.length = 0;");
  run(R"JS(__TAVIZO_SHELL__.invoke("plugin:fs|write_text_file", { path: "/r", contents: "Y".repeat(300000) }); runTurns();)JS");
  EXPECT_EQ(run("JSON.stringify(released)"), "[9]");
  EXPECT_EQ(run("calls[2].pieces.join('') === 'Y'.repeat(300000)"), "true");

  // Nor does it stay for good when nothing is sent after it (a save dialog
  // cancelled): the text then goes in pieces.
  run(R"JS(keep("fourth", __TAVIZO_SHELL__.invoke("export_local_backup"));
    answers[10] = ["Z".repeat(300000)];)JS");
  deliver(posted(6), true, "10", "ascii");
  // runLater runs the timer of a second or more, which releases handle 10 although nothing was
  // sent. After that the text goes in pieces and again is not asked.
  run("runTurns(); released.length = 0; runLater(); kept = true;");
  EXPECT_EQ(run("JSON.stringify(released)"), "[10]");
  run(R"JS(__TAVIZO_SHELL__.invoke("plugin:fs|write_text_file", { path: "/s", contents: outcome.fourth[1] }); runTurns();)JS");
  EXPECT_EQ(run("sentBack.length"), "1") << "the released memory is not asked for";
  EXPECT_EQ(run("calls[3].pieces.join('') === 'Z'.repeat(300000)"), "true");
}

// Each answer is checked against its declared length. Handle 2 falls short at 300000 of 600000,
// handle 3 overshoots at 300001 of 300000, and handle 4 is deleted before it is fully read. Each
// of these rejects with its reason and releases its memory; handle 1, which was accepted, is not
// released.
TEST_F(InjectedScriptWithHelper, AnAnswerIsTakenWholeOrTheCallIsRefusedWithAString) {
  run(R"JS(var outcome = {};
    var keep = (name, p) => p.then((v) => (outcome[name] = ["ok", v]), (e) => (outcome[name] = ["err", e]));
    for (const name of ["whole", "short", "long", "gone"]) keep(name, __TAVIZO_SHELL__.invoke("export_local_backup"));
    answers[1] = ["A".repeat(300000), "B".repeat(300000)];
    answers[2] = ["C".repeat(300000)];
    answers[3] = ["D".repeat(300000), "E"];
    answers[4] = ["F".repeat(300000), "G".repeat(300000)];)JS");
  struct Case {
    const char* name;
    int handle;
    std::size_t declared;
  };
  const Case cases[] = {{"whole", 1, 600000}, {"short", 2, 600000}, {"long", 3, 300000}, {"gone", 4, 600000}};
  for (const auto& c : cases) {
    const auto r = posted(c.handle - 1);
    run("__TAVIZO_SHELL_IPC__.deliver(" + desktop::json_string(r.page) + "," + std::to_string(r.id) + ",true," +
        std::to_string(c.handle) + ",'ascii'," + std::to_string(c.declared) + ")");
  }
  run("delete answers[4];");  // the helper lets go of an answer after its first piece was read
  run("runTurns()");
  EXPECT_EQ(run("outcome.whole[0] + ' ' + outcome.whole[1].length"), "ok 600000");
  EXPECT_EQ(run("JSON.stringify([outcome.short, outcome.long, outcome.gone])"),
            R"([["err","the answer could not be read: it came to 300000 of 600000 characters"],)"
            R"(["err","the answer could not be read: it came to 300001 of 300000 characters"],)"
            R"(["err","the answer could not be read: the answer is no longer held"]])");
  EXPECT_EQ(run("JSON.stringify(released.slice().sort())"), "[2,3,4]") << "a refused answer's memory goes";
}

// Each of the eight texts is piece + 1000 characters, so each needs two pieces. mostOpen of 1
// shows the next call is begun only after the previous one is finished. Each call's pieces still
// join to its own text under part rawBackup.
TEST_F(InjectedScriptWithHelper, LargeArgumentsOfManyCallsAtOnceGoOneCallAfterTheOtherAndAllArrive) {
  const std::size_t piece = 4 << 20;
  run("var texts = []; var why = [];");
  run("for (let i = 0; i < 8; i++) { const t = String(i).repeat(" + std::to_string(piece + 1000) +
      "); texts.push(t);"
      " __TAVIZO_SHELL__.invoke('import_local_backup', { rawBackup: t }).catch((e) => why.push(e)); }");
  run("runTurns()");
  EXPECT_EQ(run("JSON.stringify(why)"), "[]");
  EXPECT_EQ(run("mostOpen"), "1") << "one call's memory is written at a time";
  for (int i = 0; i < 8; ++i) {
    const std::string at = "calls[" + std::to_string(i + 1) + "]";
    EXPECT_EQ(run(at + ".pieces.join('') === texts[" + std::to_string(i) + "]"), "true") << i;
    EXPECT_EQ(desktop::parse_bridge_request(run(at + ".head"))->part, "rawBackup") << i;
  }
  // Over the bound the program sets, a call is refused at once with its text, and nothing is written.
  const std::string over = std::to_string(desktop::kMaxUpload + 1);
  // A call over kMaxUpload is rejected before begin, so calls[9] never exists; setting big to null
  // lets the string go.
  run("var big = 'x'.repeat(" + over +
      "); __TAVIZO_SHELL__.invoke('import_local_backup', { rawBackup: big })"
      ".catch((e) => why.push(e)); big = null;");
  EXPECT_EQ(run("JSON.stringify(why)"),
            R"(["the arguments of command `import_local_backup` are larger than 128 MiB"])");
  EXPECT_EQ(run("String(calls[9] && calls[9].pieces.length)"), "undefined");
}

}  // namespace
