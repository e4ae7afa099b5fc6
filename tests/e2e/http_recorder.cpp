// A local HTTP server for the end-to-end journeys: it listens on 127.0.0.1 at a port of the
// system's choice, writes that port to PORT_FILE, and appends one line "METHOD PATH" to LOG_FILE
// for every request it receives (flushed at once). It answers 200 with an empty JSON object,
// or, with --never-answer, holds every request until it is stopped (a server that never
// answers). It runs until killed.
//   e2e_http_recorder PORT_FILE LOG_FILE [--never-answer]
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace {

httplib::Server* g_server = nullptr;
std::atomic<bool> g_stopping{false};

void Stop(int) {
  g_stopping = true;
  if (g_server) g_server->stop();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: e2e_http_recorder PORT_FILE LOG_FILE [--never-answer]\n");
    return 2;
  }
  const bool neverAnswer = argc > 3 && std::strcmp(argv[3], "--never-answer") == 0;
  std::mutex logMutex;
  std::ofstream log(argv[2], std::ios::app);
  httplib::Server server;
  g_server = &server;
  auto handler = [&](const httplib::Request& request, httplib::Response& response) {
    {
      std::lock_guard lock(logMutex);
      log << request.method << " " << request.path << std::endl;
    }
    while (neverAnswer && !g_stopping) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    response.status = 200;
    response.set_content("{}", "application/json");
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
