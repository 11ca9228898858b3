// Who may use a server, and what people are told who may not.
#include <gmock/gmock.h>

#include <vector>

#include "host/messenger/setup.h"
#include "host/nats/names.h"
#include "tests/machines/machines.h"
#include "tests/nats/administrator.h"
#include "tests/nats/box.h"
#include "tests/nats/server.h"

using namespace std::chrono_literals;
using test::Administrator;
using test::Folder;
using test::Member;
using test::Server;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::Pair;

namespace {

constexpr char kAlpha[] = R"(\\nas\projects\Alpha)";
constexpr char kBeta[] = R"(\\nas\projects\Beta)";

// Certificates that an authority of the test has signed.
class Authority {
 public:
  explicit Authority(const std::string& name) {
    openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=" + name,
             "-keyout", file("ca.key"), "-out", certificate()});
  }

  std::string certificate() const { return file("ca.pem"); }

  // Settings of a server with a new certificate for these names.
  std::string serverSettings(const std::string& names, int days = 2) const {
    openssl({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=server", "-keyout",
             file("server.key"), "-out", file("server.csr")});
    const std::string extensions = folder_.write("extensions", "subjectAltName=" + names);
    openssl({"x509", "-req", "-in", file("server.csr"), "-CA", certificate(), "-CAkey",
             file("ca.key"), "-CAcreateserial", "-days", std::to_string(days), "-extfile",
             extensions, "-out", file("server.pem")});
    return "tls { cert_file: '" + file("server.pem") + "', key_file: '" + file("server.key") +
           "' }";
  }

  std::string file(const std::string& name) const { return folder_.path() + "/" + name; }

 private:
  static void openssl(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "openssl");
    EXPECT_EQ(test::runProgram(arguments), 0) << testing::PrintToString(arguments);
  }

  const Folder folder_;
};

constexpr char kHere[] = "IP:127.0.0.1,DNS:localhost";

std::string tlsUrl(const Server& server, const std::string& host = "127.0.0.1") {
  return "tls://" + host + ":" + std::to_string(server.port());
}

TEST(NatsTlsTest, WithTheAuthoritysCertificateTextsGoEncrypted) {
  const Authority authority("ours");
  Server server(authority.serverSettings(kHere));
  // A server with TLS takes no connection without it, whatever the url says.
  std::string sender = "a";  // another one each time, as the server takes no text twice
  for (const std::string& url : {tlsUrl(server), tlsUrl(server, "localhost"), server.url()}) {
    const host::EngineSettings settings{url, "", authority.certificate()};
    EXPECT_EQ(test::makeStream(settings, kAlpha), "");
    Member ann(settings, kAlpha, sender += "1"), bob(settings, kAlpha, "b1");
    ASSERT_TRUE(ann.awaitConnected() && bob.awaitConnected());
    ann.send("secret");
    ASSERT_TRUE(bob.awaitTexts(1));
  }
}

TEST(NatsTlsTest, ACertificateThatIsNoGoodIsSaid) {
  const Authority ours("ours"), others("others");
  Server good(ours.serverSettings(kHere));
  Server elsewhere(others.serverSettings("DNS:elsewhere.example"));
  Authority third("third");
  Server expired(third.serverSettings(kHere, -1));
  Server plain;
  const struct {
    std::string url, ca, words;
  } cases[] = {
      {tlsUrl(good), others.certificate(), "is not signed by anyone trusted here"},
      {tlsUrl(good), "", "is not signed by anyone trusted here"},
      {tlsUrl(elsewhere), others.certificate(), "is for another name"},
      {tlsUrl(elsewhere, "localhost"), others.certificate(), "is for another name"},
      {tlsUrl(expired), third.certificate(), "has expired: have it renewed on the server"},
      {tlsUrl(plain), "", "does not speak TLS"},
      {plain.url(), ours.certificate(), "does not speak TLS"},
      {tlsUrl(good), "/nowhere/ca.pem", "the certificates in /nowhere/ca.pem cannot be read"},
      {"", "", "set \"url\" in the section [messenger]"},
  };
  for (const auto& each : cases) {
    Member ann({each.url, "", each.ca}, kAlpha, "a1");
    EXPECT_TRUE(ann.awaitWords(each.words)) << each.words << ", but: " << ann.seen().words;
    EXPECT_FALSE(ann.seen().connected);
  }
}

// What a program's messenger says.
std::string stateOfMachine(const std::string& messengerSettings, const std::string& awaited) {
  test::Share share(test::Storage::kLocal);
  share.addSettings("[messenger]\nengine = 'nats'\n" + messengerSettings);
  test::Machine ann(share, "ann", share.root());
  ann.ask("create Alpha");
  EXPECT_EQ(ann.ask("enter Alpha"), "yes");
  ann.ask("listen");
  return ann.ask("await-state " + awaited);
}

TEST(NatsMessengerTest, ItsStateSaysThatTheCertificateHasExpired) {
  const Authority authority("ours");
  Server server(authority.serverSettings(kHere, -1));
  const std::string settings =
      "url = '" + tlsUrl(server) + "'\nca = '" + authority.certificate() + "'\n";
  EXPECT_EQ(stateOfMachine(settings, "the certificate of " + tlsUrl(server) +
                                         " has expired: have it renewed on the server"),
            "yes");
}

TEST(NatsMessengerTest, ItsStateSaysThatTheCredentialsAreWrong) {
  Server server("authorization { user: ann, password: secret }");
  const std::string settings = "url = '" + server.url("ann:guessed") + "'\n";
  EXPECT_EQ(stateOfMachine(
                settings,
                server.url() +
                    " refuses these credentials: correct \"credentials\" (or the user and "
                    "password in \"url\") in the settings, or ask the administrator whether they "
                    "were withdrawn"),
            "yes");
}

// The configuration that we hand out, with the users and rights that stand there.
class NatsRightsTest : public testing::Test {
 protected:
  static std::string packaged() {
    return test::contents(MISCDISC_SOURCE_DIR "/packaging/nats-server.conf");
  }

  std::string settingsOfTheTest() const {
    std::string settings = packaged();
    authority.serverSettings(kHere);
    test::replace(settings, "0.0.0.0:4222", "@LISTEN@");
    test::replace(settings, "/etc/nats/server.pem", authority.file("server.pem"));
    test::replace(settings, "/etc/nats/server.key", authority.file("server.key"));
    test::replace(settings, "/var/lib/nats", "@STORE@");
    return settings;
  }

  NatsRightsTest() {
    for (const char* group : {kAlpha, kBeta}) {
      EXPECT_EQ(host::makeNatsStream(group, tlsUrl(server), administrator, authority.certificate()),
                "");
    }
  }

  host::EngineSettings settings() const { return {tlsUrl(server), alpha, authority.certificate()}; }

  const Authority authority{"ours"};
  const Folder folder;
  const std::string administrator = folder.write("administrator", "administrator:CHANGE ME, TOO\n");
  const std::string alpha = folder.write("alpha", "Alpha-a94de85b9497535b:CHANGE ME\n");
  Server server{settingsOfTheTest()};
};

TEST_F(NatsRightsTest, TheFileHoldsWhatTheSetupPrints) {
  const host::NatsSetup setup = host::natsSetup(kAlpha);
  EXPECT_EQ(setup.stream, "miscdisc-Alpha-a94de85b9497535b");
  EXPECT_EQ(setup.subject, "miscdisc.Alpha-a94de85b9497535b");
  EXPECT_THAT(packaged(), HasSubstr(setup.serverConfiguration));
  EXPECT_THAT(host::natsSetup("//nas/a\nb").serverConfiguration,
              HasSubstr("# The lobby //nas/a?b\n"));
}

TEST_F(NatsRightsTest, TheyAreEnoughToSendToReceiveAndToComeBack) {
  Member ann(settings(), kAlpha, "a1"), bob(settings(), kAlpha, "b1");
  ASSERT_TRUE(ann.awaitConnected() && bob.awaitConnected());
  // Enough for the server to ask the receiver whether it keeps up.
  const std::string text(10000, 'x');
  for (int count = 0; count < 3000; ++count) ann.send(text);
  ASSERT_TRUE(bob.awaitTexts(3000));
  server.kill();
  ann.send("last");
  server.start();
  ASSERT_TRUE(bob.awaitTexts(3001));
  EXPECT_EQ(bob.seen().texts.back(), "last");
  EXPECT_EQ(bob.seen().losses, 0);
}

TEST_F(NatsRightsTest, TheyAreNotEnoughForAnotherLobby) {
  Member ann(settings(), kBeta, "a1");
  EXPECT_TRUE(ann.awaitWords("does not let this user work in the lobby"));
  EXPECT_THAT(ann.seen().words, HasSubstr("use the lobby's own credentials"));
  // Nor do they keep the user's own lobby waiting.
  Member bob(settings(), kAlpha, "b1");
  ASSERT_TRUE(bob.awaitConnected());
  ann.send("to Beta");
  ann.enter(kAlpha);
  ann.send("to Alpha");
  ASSERT_TRUE(bob.awaitTexts(1));
  ASSERT_TRUE(ann.awaitUndelivered());
  EXPECT_THAT(ann.seen().undelivered,
              ElementsAre(Pair("to Beta", HasSubstr("use the lobby's own credentials"))));
  ann.send("next");
  ASSERT_TRUE(bob.awaitTexts(2));
  EXPECT_THAT(bob.seen().texts, ElementsAre("to Alpha", "next"));
}

TEST_F(NatsRightsTest, ALobbysUserHearsNothingOfAnotherLobby) {
  natsOptions* options = nullptr;
  ASSERT_EQ(natsOptions_Create(&options), NATS_OK);
  const host::nats::Options owned(options);
  natsOptions_SetURL(options, tlsUrl(server).c_str());
  natsOptions_LoadCATrustedCertificates(options, authority.certificate().c_str());
  natsOptions_SetUserInfo(options, "Alpha-a94de85b9497535b", "CHANGE ME");
  natsConnection* made = nullptr;
  ASSERT_EQ(natsConnection_Connect(&made, options), NATS_OK);
  const host::nats::Connection eve(made);
  const std::string beta = host::nats::groupName(kBeta);
  std::vector<host::nats::Subscription> subscriptions;
  for (const std::string& subject :
       {std::string(">"), std::string("*.>"), "miscdisc." + beta, std::string("miscdisc.*"),
        "miscdisc-inbox." + beta + ".>", std::string("miscdisc-inbox.>"), std::string("_INBOX.>"),
        std::string("$JS.>")}) {
    natsSubscription* subscription = nullptr;
    natsConnection_SubscribeSync(&subscription, eve.get(), subject.c_str());
    subscriptions.emplace_back(subscription);
    EXPECT_EQ(natsConnection_FlushTimeout(eve.get(), 60000), NATS_OK);
    const char* words = nullptr;
    EXPECT_EQ(natsConnection_GetLastError(eve.get(), &words), NATS_NOT_PERMITTED) << subject;
    EXPECT_THAT(words, HasSubstr("\"" + subject + "\""));
  }
  // The administrator is one who may.
  Member ann({tlsUrl(server), administrator, authority.certificate()}, kBeta, "a1");
  Member bob({tlsUrl(server), administrator, authority.certificate()}, kBeta, "b1");
  ASSERT_TRUE(bob.awaitConnected());
  ann.send("among us");
  ASSERT_TRUE(bob.awaitTexts(1));
  for (const auto& subscription : subscriptions) {
    natsMsg* heard = nullptr;
    EXPECT_NE(natsSubscription_NextMsg(&heard, subscription.get(), 1), NATS_OK);
    natsMsg_Destroy(heard);
  }
}

TEST_F(NatsRightsTest, WrongCredentialsAreSaidWithoutShowingThem) {
  const std::string garbage = folder.write("garbage", "nothing of the kind\n");
  const std::string wrong = folder.write("wrong", "Alpha-a94de85b9497535b:guessed\n");
  const struct {
    std::string url, credentials, words;
  } cases[] = {
      {tlsUrl(server), wrong, "refuses these credentials"},
      {tlsUrl(server), "", "refuses these credentials"},
      {"tls://eve:guessed@127.0.0.1:" + std::to_string(server.port()), "",
       "tls://127.0.0.1:" + std::to_string(server.port()) + " refuses these credentials"},
      {tlsUrl(server), "/nowhere/alpha", "the credentials file /nowhere/alpha cannot be read"},
      {tlsUrl(server), folder.path(), "cannot be read"},
      {tlsUrl(server), garbage, "holds neither NATS credentials nor a line \"user:password\""},
  };
  for (const auto& each : cases) {
    Member ann({each.url, each.credentials, authority.certificate()}, kAlpha, "a1");
    EXPECT_TRUE(ann.awaitWords(each.words)) << each.words << ", but: " << ann.seen().words;
    EXPECT_THAT(ann.seen().words, Not(HasSubstr("guessed")));
  }
}

TEST_F(NatsRightsTest, ALobbysUserMakesNoStream) {
  const std::string group = R"(\\nas\projects\Gamma)";
  EXPECT_THAT(host::makeNatsStream(group, tlsUrl(server), alpha, authority.certificate()),
              HasSubstr("grants this user less than"));
  EXPECT_THAT(host::makeNatsStream(group, "nats://127.0.0.1:1", "", ""),
              HasSubstr("no answer from nats://127.0.0.1:1"));
}

}  // namespace
