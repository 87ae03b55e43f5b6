// A static HTTP server on 127.0.0.1 for tests: Python's http.server serving
// one folder on a free port. It ends by itself after two minutes and is
// killed when the test is done.
//
// Three first path parts make it misbehave, as a broken or hostile server
// does: each sends the file "<mode>.head" of the folder (when there is one)
// and then "stall" sends nothing more, "drip" one byte every tenth of a
// second, and "endless" lines without end, each until the client goes.
// Two more answer as a failing server: "error" with status 500, "cut" with
// its head and then the end of the connection, long before the length it
// announced.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace testsupport {

class LoopbackHttpServer {
 public:
  // Serves `folder`; the port is written to `folder`/../port when it listens.
  explicit LoopbackHttpServer(const std::string& folder) {
    const std::string portFile = folder + ".port";
    static const char kScript[] = R"(
import http.server, os, sys, threading, time
folder, port_file = sys.argv[1], sys.argv[2]
class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=folder, **kwargs)
    def log_message(self, *args):
        pass
    def do_GET(self):
        mode = self.path.lstrip('/').split('/')[0]
        if mode not in ('stall', 'drip', 'endless', 'error', 'cut'):
            return super().do_GET()
        if mode == 'error':
            self.send_response(500)
            self.send_header('Content-Type', 'text/html')
            self.end_headers()
            self.wfile.write(b'<html><body>Internal Server Error</body></html>\n')
            return
        self.send_response(200)
        self.send_header('Content-Type', 'text/html')
        if mode == 'cut':
            self.send_header('Content-Length', '100000')
            self.send_header('Connection', 'close')
        self.end_headers()
        head = os.path.join(folder, mode + '.head')
        if mode == 'cut':
            with open(head, 'rb') as f:
                self.wfile.write(f.read())
            self.wfile.flush()
            self.close_connection = True
            return
        try:
            if os.path.exists(head):
                with open(head, 'rb') as f:
                    self.wfile.write(f.read())
                self.wfile.flush()
            while True:
                if mode == 'stall':
                    time.sleep(1)
                elif mode == 'drip':
                    self.wfile.write(b'x')
                    self.wfile.flush()
                    time.sleep(0.1)
                else:
                    self.wfile.write(b'a line that never ends the page\n' * 1000)
        except OSError:
            pass
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
threading.Timer(120, server.shutdown).start()
with open(port_file + '.tmp', 'w') as f:
    f.write(str(server.server_address[1]))
os.rename(port_file + '.tmp', port_file)
server.serve_forever()
)";
    std::string python = "/usr/bin/python3";
    std::string dashC = "-c";
    std::string script = kScript;
    std::string folderArg = folder;
    std::string portArg = portFile;
    char* argv[] = {python.data(), dashC.data(), script.data(), folderArg.data(), portArg.data(), nullptr};
    if (posix_spawn(&pid_, python.c_str(), nullptr, nullptr, argv, environ) != 0) {
      pid_ = -1;
      return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream in(portFile);
      if (in >> port_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~LoopbackHttpServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  bool isListening() const { return port_ > 0; }
  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace testsupport
