// A NATS server of a test: Debian's, on loopback, with a port and a store of its own.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "host/messenger/plugin.h"

namespace test {

// An empty folder that goes with the object.
class Folder {
 public:
  Folder();
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();

  const std::string& path() const { return path_; }
  std::string write(const std::string& name, const std::string& bytes) const;  // its path

 private:
  std::string path_;
};

// Killed with the object, and when the test process dies.
class Server {
 public:
  // Where it listens and keeps its texts is added to the settings, or put in for "@LISTEN@" and
  // "@STORE@".
  explicit Server(std::string settings = "", std::string address = "127.0.0.1");
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  ~Server();

  // "nats://127.0.0.1:40001"; with a user, "nats://ann:secret@127.0.0.1:40001".
  std::string url(const std::string& userAndPassword = "") const;
  int port() const { return port_; }
  const Folder& folder() const { return folder_; }

  void kill();                               // as kill -9 does
  void end();                                // as a restart of the machine does
  void start();                              // again, at the same port and with what it has kept
  void reload(const std::string& settings);  // others than at the start; users are asked again
  void stop();                               // it keeps what it has and does nothing
  void resume();

 private:
  std::string configure() const;
  void awaitEnd();

  Folder folder_;
  std::string settings_, address_;
  pid_t process_ = 0;
  int port_ = -1;
};

// What the plug-in exports, from the file.
using MakeEngine = host::Engine*(const host::EngineSettings*);
using MakeStream = bool(const host::EngineSettings*, const std::string*, std::string*);
std::unique_ptr<host::Engine> makeEngine(const host::EngineSettings& settings);
std::string makeStream(const host::EngineSettings& settings, const std::string& group);

std::string contents(const std::string& path);
void replace(std::string& text, const std::string& what, const std::string& with);  // the first

// Runs a program to its end; its exit code.
int runProgram(const std::vector<std::string>& command);

}  // namespace test
