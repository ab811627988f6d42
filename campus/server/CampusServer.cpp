// A small campus server for the demo and the end-to-end tests. It serves the campus site folder
// on a loopback address, answers every unknown path with the campus page (so that campus
// addresses such as /?room=main work), and writes one JSON line per request to a log, plus the
// records that the campus page posts to /record, so a test can read what the client sent and
// what the page received.
//
//   tilewick-campus-server [--port N] [--root DIR] [--log FILE] [--host 127.0.0.1]
//                          [--status CODE] [--cut-off] [--stall]
//
// The last three make it a sick server for the fault tests: --status answers every page and
// file request with that HTTP status (a proxy's error page), --cut-off starts every answer and
// closes the connection half-way through it, --stall starts every answer and then sends
// nothing more, keeping the connection open (an overloaded proxy).

#include <gio/gio.h>
#include <glib-unix.h>
#include <glib.h>
#include <libsoup/soup.h>
#include <nlohmann/json.hpp>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Keeps members in the order written, so log lines read kind first.
using Json = nlohmann::ordered_json;

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
struct BytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct MainLoopUnref {
  void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
};
struct UriListFree {
  void operator()(GSList* list) const { g_slist_free_full(list, reinterpret_cast<GDestroyNotify>(g_uri_unref)); }
};
struct FileClose {
  void operator()(FILE* file) const { std::fclose(file); }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, ObjectUnref>;
using GCharPtr = std::unique_ptr<gchar, GFree>;
using BytesPtr = std::unique_ptr<GBytes, BytesUnref>;
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using MainLoopPtr = std::unique_ptr<GMainLoop, MainLoopUnref>;
using UriListPtr = std::unique_ptr<GSList, UriListFree>;
using FilePtr = std::unique_ptr<FILE, FileClose>;

struct Options {
  std::string host = "127.0.0.1";
  unsigned port = 0;
  std::string root = TILEWICK_CAMPUS_ROOT;
  std::string logPath;
  unsigned forcedStatus = 0;
  bool cutOff = false;
  bool stall = false;
};

struct Server {
  std::string root;     // canonical site folder
  FILE* log = nullptr;  // the log file, or stdout
  unsigned forcedStatus = 0;
  bool cutOff = false;
  bool stall = false;
  // The connections of stalled answers, held open until the server ends.
  std::vector<GObjectPtr<GIOStream>> stalled;
};

void usage() {
  std::fprintf(stderr,
               "usage: tilewick-campus-server [--port N] [--root DIR] [--log FILE] [--host ADDRESS]\n"
               "                              [--status CODE] [--cut-off] [--stall]\n");
}

std::optional<Options> parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (flag == "--cut-off") {
      options.cutOff = true;
      continue;
    }
    if (flag == "--stall") {
      options.stall = true;
      continue;
    }
    if (i + 1 >= argc) return std::nullopt;
    const char* value = argv[++i];
    if (flag == "--port") {
      char* end = nullptr;
      const unsigned long port = std::strtoul(value, &end, 10);
      if (!*value || *end || port > 65535) return std::nullopt;
      options.port = static_cast<unsigned>(port);
    } else if (flag == "--root") {
      options.root = value;
    } else if (flag == "--log") {
      options.logPath = value;
    } else if (flag == "--host") {
      options.host = value;
    } else if (flag == "--status") {
      char* end = nullptr;
      const unsigned long status = std::strtoul(value, &end, 10);
      if (!*value || *end || status < 100 || status > 599) return std::nullopt;
      options.forcedStatus = static_cast<unsigned>(status);
    } else {
      return std::nullopt;
    }
  }
  return options;
}

// Log lines must stay one line of valid JSON whatever bytes a client sends.
void writeLogLine(const Server& server, const Json& line) {
  const std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
  std::fprintf(server.log, "%s\n", text.c_str());
  std::fflush(server.log);
}

const char* contentTypeFor(std::string_view path) {
  struct Kind {
    std::string_view extension;
    const char* type;
  };
  static constexpr Kind kKinds[] = {
      {".html", "text/html; charset=utf-8"},  {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"}, {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},    {".json", "application/json"},
      {".svg", "image/svg+xml"},              {".png", "image/png"},
      {".jpg", "image/jpeg"},                 {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},                  {".webp", "image/webp"},
      {".ico", "image/x-icon"},               {".woff2", "font/woff2"},
      {".txt", "text/plain; charset=utf-8"},
  };
  for (const Kind& kind : kKinds) {
    if (path.size() > kind.extension.size() &&
        g_ascii_strcasecmp(path.substr(path.size() - kind.extension.size()).data(),
                           kind.extension.data()) == 0) {
      return kind.type;
    }
  }
  return "application/octet-stream";
}

enum class Lookup { Found, Missing, Refused };

// Maps a request path to a file below the root. Any ".." segment, an encoded "/" or NUL, or a
// file that resolves (through links) outside the root is refused.
Lookup resolveFile(const Server& server, const char* encodedPath, std::string& file) {
  GCharPtr decoded(g_uri_unescape_string(encodedPath, "/"));
  if (!decoded) return Lookup::Refused;
  const std::string_view path = decoded.get();

  std::string relative;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    if (segment == "..") return Lookup::Refused;
    if (!segment.empty() && segment != ".") {
      relative += '/';
      relative += segment;
    }
    start = end + 1;
  }
  if (relative.empty()) return Lookup::Missing;

  const std::string candidate = server.root + relative;
  if (!g_file_test(candidate.c_str(), G_FILE_TEST_IS_REGULAR)) return Lookup::Missing;
  char resolved[PATH_MAX];
  if (!realpath(candidate.c_str(), resolved)) return Lookup::Missing;
  const std::string_view real = resolved;
  if (real.size() <= server.root.size() || real.substr(0, server.root.size()) != server.root ||
      real[server.root.size()] != '/') {
    return Lookup::Refused;
  }
  file = resolved;
  return Lookup::Found;
}

void respondWithFile(SoupServerMessage* message, const std::string& file) {
  gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(file.c_str(), &contents, &length, nullptr)) {
    soup_server_message_set_status(message, SOUP_STATUS_INTERNAL_SERVER_ERROR, nullptr);
    return;
  }
  GCharPtr owned(contents);
  soup_message_headers_replace(soup_server_message_get_response_headers(message), "Cache-Control",
                               "no-store");
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  soup_server_message_set_response(message, contentTypeFor(file), SOUP_MEMORY_COPY, owned.get(),
                                   length);
}

void recordPost(const Server& server, SoupServerMessage* message) {
  BytesPtr body(soup_message_body_flatten(soup_server_message_get_request_body(message)));
  gsize size = 0;
  const auto* data = body ? static_cast<const char*>(g_bytes_get_data(body.get(), &size)) : nullptr;
  const std::string text = data ? std::string(data, size) : std::string();
  Json parsed = Json::parse(text, nullptr, false);
  writeLogLine(server, Json{{"kind", "record"}, {"body", parsed.is_discarded() ? Json(text) : parsed}});
  soup_server_message_set_status(message, SOUP_STATUS_NO_CONTENT, nullptr);
}

// An error page such as a proxy in front of a sick campus server sends.
void respondWithForcedStatus(const Server& server, SoupServerMessage* message) {
  static constexpr char kBody[] =
      "<!doctype html><html><body style=\"background:#222\"><h1>Service unavailable</h1></body></html>";
  soup_server_message_set_status(message, server.forcedStatus, nullptr);
  soup_server_message_set_response(message, "text/html; charset=utf-8", SOUP_MEMORY_STATIC, kBody,
                                   sizeof kBody - 1);
}

// Takes the connection over from the server, promises a long page on it and sends a good part
// of its beginning; returns the connection, or nothing when it could not be taken.
GIOStream* startLongPage(SoupServerMessage* message) {
  GIOStream* stream = soup_server_message_steal_connection(message);
  if (!stream) return nullptr;
  std::string start =
      "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 1000000\r\n"
      "Cache-Control: no-store\r\n\r\n<!doctype html><html><head><title>Campus</title></head>"
      "<body><p>The campus is loading</p>";
  while (start.size() < 64 * 1024) start += "<p>Row upon row of desks and plants.</p>\n";
  GOutputStream* output = g_io_stream_get_output_stream(stream);
  g_output_stream_write_all(output, start.data(), start.size(), nullptr, nullptr, nullptr);
  g_output_stream_flush(output, nullptr, nullptr);
  return stream;
}

// Hangs up a moment after the beginning, after the client has begun to show it.
void respondCutOff(SoupServerMessage* message) {
  GIOStream* stream = startLongPage(message);
  if (!stream) return;
  g_timeout_add_full(G_PRIORITY_DEFAULT, 500,
                     [](gpointer data) -> gboolean {
                       g_io_stream_close(static_cast<GIOStream*>(data), nullptr, nullptr);
                       return G_SOURCE_REMOVE;
                     },
                     stream, g_object_unref);
}

// Sends the beginning and then nothing, without hanging up.
void respondStalled(Server& server, SoupServerMessage* message) {
  if (GIOStream* stream = startLongPage(message)) server.stalled.emplace_back(stream);
}

void handleRequest(SoupServer*, SoupServerMessage* message, const char* decodedPath, GHashTable*,
                   gpointer userData) {
  Server& server = *static_cast<Server*>(userData);
  const char* method = soup_server_message_get_method(message);
  GUri* uri = soup_server_message_get_uri(message);
  // The path as the client sent it (still percent-encoded): decoded once, here, by resolveFile.
  const char* path = uri ? g_uri_get_path(uri) : decodedPath;
  const char* query = uri ? g_uri_get_query(uri) : nullptr;
  const char* userAgent =
      soup_message_headers_get_one(soup_server_message_get_request_headers(message), "User-Agent");

  writeLogLine(server, Json{{"kind", "request"},
                            {"method", method ? method : ""},
                            {"path", path ? path : ""},
                            {"query", query ? Json(query) : Json(nullptr)},
                            {"userAgent", userAgent ? Json(userAgent) : Json(nullptr)}});

  const std::string_view verb = method ? method : "";
  if (verb == "POST") {
    if (path && std::strcmp(path, "/record") == 0) {
      recordPost(server, message);
    } else {
      soup_server_message_set_status(message, SOUP_STATUS_METHOD_NOT_ALLOWED, nullptr);
    }
    return;
  }
  if (verb != "GET" && verb != "HEAD") {
    soup_server_message_set_status(message, SOUP_STATUS_METHOD_NOT_ALLOWED, nullptr);
    return;
  }
  if (server.forcedStatus != 0) {
    respondWithForcedStatus(server, message);
    return;
  }
  if (server.cutOff) {
    respondCutOff(message);
    return;
  }
  if (server.stall) {
    respondStalled(server, message);
    return;
  }

  std::string file;
  switch (resolveFile(server, path ? path : "/", file)) {
    case Lookup::Found:
      respondWithFile(message, file);
      break;
    case Lookup::Missing:
      respondWithFile(message, server.root + "/index.html");
      break;
    case Lookup::Refused:
      soup_server_message_set_status(message, SOUP_STATUS_FORBIDDEN, nullptr);
      break;
  }
}

gboolean quitLoop(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  // A test harness may close its end of stdout after the "listening" line; a later log line
  // there must fail quietly instead of killing the server.
  std::signal(SIGPIPE, SIG_IGN);
  const std::optional<Options> options = parseOptions(argc, argv);
  if (!options) {
    usage();
    return 2;
  }

  char rootBuffer[PATH_MAX];
  if (!realpath(options->root.c_str(), rootBuffer) ||
      !g_file_test(rootBuffer, G_FILE_TEST_IS_DIR)) {
    std::fprintf(stderr, "tilewick-campus-server: no site folder at %s\n", options->root.c_str());
    return 1;
  }

  FilePtr logFile;
  if (!options->logPath.empty()) {
    logFile.reset(std::fopen(options->logPath.c_str(), "a"));
    if (!logFile) {
      std::fprintf(stderr, "tilewick-campus-server: cannot open log %s\n", options->logPath.c_str());
      return 1;
    }
  }
  Server server{rootBuffer, logFile ? logFile.get() : stdout, options->forcedStatus,
                options->cutOff, options->stall, {}};

  GObjectPtr<GSocketAddress> address(
      g_inet_socket_address_new_from_string(options->host.c_str(), options->port));
  if (!address) {
    std::fprintf(stderr, "tilewick-campus-server: not an IP address: %s\n", options->host.c_str());
    return 2;
  }

  GObjectPtr<SoupServer> soupServer(soup_server_new("server-header", "tilewick-campus-server", nullptr));
  soup_server_add_handler(soupServer.get(), nullptr, handleRequest, &server, nullptr);
  GError* rawError = nullptr;
  if (!soup_server_listen(soupServer.get(), address.get(), static_cast<SoupServerListenOptions>(0),
                          &rawError)) {
    ErrorPtr error(rawError);
    std::fprintf(stderr, "tilewick-campus-server: cannot listen: %s\n", error->message);
    return 1;
  }

  UriListPtr uris(soup_server_get_uris(soupServer.get()));
  const int port = uris ? g_uri_get_port(static_cast<GUri*>(uris->data)) : -1;
  if (port <= 0) {
    std::fprintf(stderr, "tilewick-campus-server: no listening port\n");
    return 1;
  }
  // Signals are caught before anyone learns the address, so a stop sent right after the
  // "listening" line still ends the loop cleanly.
  MainLoopPtr loop(g_main_loop_new(nullptr, FALSE));
  const guint termSource = g_unix_signal_add(SIGTERM, quitLoop, loop.get());
  const guint intSource = g_unix_signal_add(SIGINT, quitLoop, loop.get());

  const bool ipv6 = options->host.find(':') != std::string::npos;
  std::printf("listening http://%s%s%s:%d/\n", ipv6 ? "[" : "", options->host.c_str(),
              ipv6 ? "]" : "", port);
  std::fflush(stdout);

  g_main_loop_run(loop.get());
  g_source_remove(termSource);
  g_source_remove(intSource);

  soup_server_disconnect(soupServer.get());
  return 0;
}
