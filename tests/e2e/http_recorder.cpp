// A local HTTP server for the end-to-end journeys: it listens on 127.0.0.1 at a port of the
// system's choice, writes that port to PORT_FILE, and appends one line "METHOD PATH" to LOG_FILE
// for every request it receives (flushed at once). It answers 200 with an empty JSON object,
// or, with --answers DIR, with the bytes of the file in DIR named like the path's last part
// (letters, digits, '.', '-' and '_' only; read when the request comes, so the file may be
// written after the server started). With --never-answer it holds every request until it is
// stopped (a server that never answers); with --answer-after SECONDS it answers each request
// that long after it came (a slow server). It runs until killed.
//   e2e_http_recorder PORT_FILE LOG_FILE [--never-answer | --answer-after SECONDS]
//                     [--answers DIR]
#include <httplib.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace {

httplib::Server* g_server = nullptr;
std::atomic<bool> g_stopping{false};

void Stop(int) {
  g_stopping = true;
  if (g_server) g_server->stop();
}

// The file of the answers folder a path names: its last part, when that is a plain name.
std::optional<std::string> AnswerFile(const std::string& folder, const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  if (name.empty() || name[0] == '.') return std::nullopt;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_'))
      return std::nullopt;
  std::ifstream in(folder + "/" + name, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const char* ContentType(const std::string& path) {
  auto ends = [&](const char* suffix) {
    size_t n = std::strlen(suffix);
    return path.size() >= n && path.compare(path.size() - n, n, suffix) == 0;
  };
  if (ends(".png")) return "image/png";
  if (ends(".jpg")) return "image/jpeg";
  return "application/json";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: e2e_http_recorder PORT_FILE LOG_FILE [--never-answer | --answer-after "
                 "SECONDS] [--answers DIR]\n");
    return 2;
  }
  bool neverAnswer = false;
  double answerAfter = 0;
  std::string answers;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--never-answer") == 0) {
      neverAnswer = true;
    } else if (std::strcmp(argv[i], "--answer-after") == 0 && i + 1 < argc) {
      answerAfter = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--answers") == 0 && i + 1 < argc) {
      answers = argv[++i];
    } else {
      std::fprintf(stderr, "e2e_http_recorder: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  std::mutex logMutex;
  std::ofstream log(argv[2], std::ios::app);
  httplib::Server server;
  g_server = &server;
  auto handler = [&](const httplib::Request& request, httplib::Response& response) {
    {
      std::lock_guard lock(logMutex);
      log << request.method << " " << request.path << std::endl;
    }
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(answerAfter);
    while ((neverAnswer || std::chrono::steady_clock::now() < until) && !g_stopping)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    response.status = 200;
    std::optional<std::string> body;
    if (!answers.empty()) body = AnswerFile(answers, request.path);
    response.set_content(body ? *body : std::string("{}"), ContentType(request.path));
  };
  server.Get(".*", handler);
  server.Post(".*", handler);
  server.Put(".*", handler);
  server.set_keep_alive_timeout(1);
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    std::fprintf(stderr, "e2e_http_recorder: cannot listen on 127.0.0.1\n");
    return 1;
  }
  {
    std::ofstream portFile(argv[1], std::ios::trunc);
    portFile << port << std::endl;
  }
  std::signal(SIGTERM, Stop);
  std::signal(SIGINT, Stop);
  server.listen_after_bind();
  return 0;
}
