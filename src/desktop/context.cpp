/*
 * Builds the application's context from the configuration JSON, the permission JSON, the window
 * icon and the page's assets, reading the first three from embedded resources that are
 * decompressed from Brotli. Required fields give an error that names them, while optional ones
 * fall back to defaults. parse_semver checks the package version. build_context_on_thread runs the
 * embedded build on its own thread with an 8 MiB stack and joins it, turning any exception into an
 * error and reporting a failed thread start apart from a failed build.
 */
#include "desktop/context.hpp"

#include <pthread.h>

#include <charconv>
#include <cstring>

#include "desktop/brotli.hpp"
#include "desktop/embedded.hpp"

namespace desktop {

namespace {

using json = nlohmann::json;

// A key that is missing or not a string both give the same error, which names the key.
base::Result<std::string> text_at(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string())
    return std::unexpected(std::string("configuration: `") + key + "` is not text");
  return it->get<std::string>();
}

// Only `label` is required; every other field takes a default. Only width and height are checked,
// and both must be above zero, so `minWidth` and `minHeight` pass through unchecked.
base::Result<WindowConfig> read_window(const json& w) {
  if (!w.is_object()) return std::unexpected("configuration: a window is not an object");
  WindowConfig out;
  out.label = TRY(text_at(w, "label"));
  out.url = w.value("url", "index.html");
  out.title = w.value("title", "");
  out.width = w.value("width", 800);
  out.height = w.value("height", 600);
  out.min_width = w.value("minWidth", 0);
  out.min_height = w.value("minHeight", 0);
  out.transparent = w.value("transparent", false);
  out.decorations = w.value("decorations", true);
  out.always_on_top = w.value("alwaysOnTop", false);
  out.resizable = w.value("resizable", true);
  out.visible = w.value("visible", true);
  out.focus = w.value("focus", true);
  out.skip_taskbar = w.value("skipTaskbar", false);
  out.drag_drop_enabled = w.value("dragDropEnabled", true);
  if (out.width <= 0 || out.height <= 0) return std::unexpected("configuration: window size must be positive");
  return out;
}

// Looks the name up by a linear search. A missing resource and one that fails to decompress both
// yield an empty string, which for the configuration then fails as invalid JSON.
std::string load_resource(std::string_view name) {
  for (const auto& file : embedded::resources()) {
    if (file.key == name) {
      auto bytes = brotli_decompress(file.compressed);
      return bytes ? std::move(*bytes) : std::string();
    }
  }
  return {};
}

}  // namespace

// Reads three dot-separated decimal numbers with no leading zeros, then allows a suffix starting
// with '-' or '+' that is left unparsed: "1.2.3-beta" gives 1, 2, 3, while "01.2.3", "1.2" and
// "1.2.3x" are errors.
base::Result<SemVer> parse_semver(std::string_view text) {
  SemVer v;
  std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 3; ++i) {
    // A zero may stand alone but may not be followed by another digit: "0.1.0" passes and "00.1.0"
    // fails.
    if (p == end || *p < '0' || *p > '9' || (*p == '0' && p + 1 != end && p[1] >= '0' && p[1] <= '9'))
      return std::unexpected("invalid version " + std::string(text));
    auto [next, ec] = std::from_chars(p, end, *parts[i]);
    // A number too large for 64 bits fails here.
    if (ec != std::errc()) return std::unexpected("invalid version " + std::string(text));
    p = next;
    if (i < 2) {
      if (p == end || *p != '.') return std::unexpected("invalid version " + std::string(text));
      ++p;
    }
  }
  if (p != end && *p != '-' && *p != '+') return std::unexpected("invalid version " + std::string(text));
  return v;
}

base::Result<AppContext> build_context(std::string_view config_json, std::string_view permissions_json,
                                       std::string window_icon_png, std::span<const EmbeddedFile> page_assets) {
  // The parse is told not to throw, so malformed text comes back as a discarded value.
  const json config = json::parse(config_json, nullptr, false);
  if (config.is_discarded() || !config.is_object()) return std::unexpected("configuration is not valid JSON");
  AppContext ctx;
  // productName, version and identifier must all be text, and the first one that is missing ends
  // the build.
  for (auto [field, key] : {std::pair{&ctx.product_name, "productName"}, std::pair{&ctx.version, "version"},
                            std::pair{&ctx.identifier, "identifier"}}) {
    *field = TRY(text_at(config, key));
  }

  const auto& app = config.value("app", json::object());
  const auto& windows = app.value("windows", json::array());
  // A missing `windows` key defaults to an empty array, which fails this check.
  if (!windows.is_array() || windows.size() != 1) return std::unexpected("configuration: exactly one window expected");
  ctx.window = TRY(read_window(windows.front()));

  const auto& build = config.value("build", json::object());
  ctx.dev_url = build.value("devUrl", "");
  // A missing devUrl defaults to empty and so fails here.
  if (!ctx.dev_url.starts_with("http://") && !ctx.dev_url.starts_with("https://"))
    return std::unexpected("configuration: devUrl is not an http URL");
  ctx.frontend_dist = build.value("frontendDist", "");
  for (const auto& icon : config.value("bundle", json::object()).value("icon", json::array()))
    if (icon.is_string()) ctx.bundle_icons.push_back(icon.get<std::string>());

  const auto& updater = config.value("plugins", json::object()).value("updater", json::object());
  for (const auto& endpoint : updater.value("endpoints", json::array()))
    if (endpoint.is_string()) ctx.updater.endpoints.push_back(endpoint.get<std::string>());
  ctx.updater.pubkey = updater.value("pubkey", "");

  const auto& package = config.value("package", json::object());
  // The package name and version default to the top-level productName and version.
  ctx.package.name = package.value("name", ctx.product_name);
  ctx.package.version_text = package.value("version", ctx.version);
  ctx.package.version = TRY(parse_semver(ctx.package.version_text));
  for (const auto& author : package.value("authors", json::array()))
    if (author.is_string()) ctx.package.authors.push_back(author.get<std::string>());
  ctx.package.description = package.value("description", "");
  ctx.package.short_name = package.value("shortName", "");

  // Unlike the configuration, the permissions may be any JSON type; resolve_permissions decides
  // what it accepts.
  const json permissions = json::parse(permissions_json, nullptr, false);
  if (permissions.is_discarded()) return std::unexpected("permission set is not valid JSON");
  ctx.permissions = TRY(resolve_permissions(permissions));

  ctx.window_icon_png = std::move(window_icon_png);
  ctx.assets = std::make_shared<const AssetSet>(page_assets);
  return ctx;
}

base::Result<AppContext> build_embedded_context() {
  return build_context(load_resource("tavizo.conf.json"), load_resource("permissions.json"),
                       load_resource("icon-32x32.png"), embedded::page_assets());
}

// `result` starts as an error, so it reports a failure unless the thread writes a context into it.
ContextBuild build_context_on_thread() {
  ContextBuild result{std::unexpected(std::string("generated context was not built")), false};
  pthread_attr_t attr;
  if (int err = pthread_attr_init(&attr); err != 0) {
    result.thread_failed = true;
    result.context = std::unexpected(std::string("unable to create thread with 8MiB stack: ") + std::strerror(err));
    return result;
  }
  pthread_attr_setstacksize(&attr, 8u * 1024u * 1024u);
  pthread_t thread;
  // A lambda with no captures converts to the plain function pointer that pthread_create needs. It
  // writes into `result` on this frame, which the join below keeps alive, and it catches every
  // exception so that none leaves the thread.
  auto body = [](void* arg) -> void* {
    auto* out = static_cast<ContextBuild*>(arg);
    try {
      out->context = build_embedded_context();
    } catch (const std::exception& e) {
      out->context = std::unexpected(std::string(e.what()));
    } catch (...) {
      out->context = std::unexpected(std::string("unknown failure"));
    }
    return nullptr;
  };
  const int err = pthread_create(&thread, &attr, body, &result);
  pthread_attr_destroy(&attr);
  if (err != 0) {
    result.thread_failed = true;
    result.context = std::unexpected(std::string("unable to create thread with 8MiB stack: ") + std::strerror(err));
    return result;
  }
  pthread_join(thread, nullptr);
  return result;
}

}  // namespace desktop
