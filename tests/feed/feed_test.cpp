#include "feed/feed.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "filter/filter.hpp"
#include "support/radius_message.hpp"

namespace vexlon::feed {
namespace {

using testing::Message;

radius::PacketRef Request(int n) {
  return Message(1, static_cast<uint8_t>(n)).User("u" + std::to_string(n)).NAS("10.0.0.1").Build();
}

filter::FilterPtr Compile(const std::string& text) {
  auto compiled = filter::Compile(text, &testing::BuiltinDictionary());
  if (!compiled) throw std::runtime_error(compiled.error().Message());
  return *compiled;
}

std::vector<std::string> Users(const Feed& feed) {
  std::vector<std::string> users;
  for (const auto& p : feed.ListedPackets()) users.push_back(p->GetString("User-Name"));
  return users;
}

void Push(capture::PacketQueue& queue, int from, int to) {
  for (int i = from; i < to; ++i) ASSERT_TRUE(queue.Push(Request(i), {}));
}

TEST(Feed, ListsMatchingPacketsInOrderAndCountsEveryOne) {
  buffer::RingBuffer ring(100);
  FeedOptions options;
  options.filter = Compile("User-Name contains \"1\"");
  Feed feed(ring, options);
  capture::PacketQueue queue(100);
  Push(queue, 0, 13);
  feed.ConsumeWaiting(queue);
  EXPECT_EQ(Users(feed), (std::vector<std::string>{"u1", "u10", "u11", "u12"}));
  const FeedStatus status = feed.Status();
  EXPECT_EQ(status.total, 13u);
  EXPECT_EQ(status.matched, 4u);
  EXPECT_EQ(status.listed, 4u);
  EXPECT_EQ(ring.Len(), 13u) << "every packet is stored";
  EXPECT_EQ(feed.Correlator().Len(), 13u) << "and correlated";
}

// A filter change relists the whole store; pause stops listing but not
// counting; clear empties the list, keeps the counters, and lists what comes
// after it.
TEST(Feed, FilterPauseAndClear) {
  buffer::RingBuffer ring(100);
  Feed feed(ring, {});
  capture::PacketQueue queue(100);
  Push(queue, 0, 5);
  feed.ConsumeWaiting(queue);

  EXPECT_TRUE(feed.TogglePause());
  Push(queue, 5, 8);
  feed.ConsumeWaiting(queue);
  EXPECT_EQ(feed.Status().listed, 5u);
  EXPECT_EQ(feed.Status().total, 8u);
  EXPECT_FALSE(feed.TogglePause());

  feed.SetFilter(Compile("User-Name != \"u0\""));
  feed.WaitForList();
  EXPECT_EQ(Users(feed), (std::vector<std::string>{"u1", "u2", "u3", "u4", "u5", "u6", "u7"}))
      << "the walk lists packets stored while paused";
  EXPECT_EQ(feed.Status().matched, 7u);

  feed.Clear();
  EXPECT_EQ(feed.Status().listed, 0u);
  EXPECT_EQ(feed.Status().matched, 7u);
  Push(queue, 8, 10);
  feed.ConsumeWaiting(queue);
  EXPECT_EQ(Users(feed), (std::vector<std::string>{"u8", "u9"}));
  feed.SetFilter(nullptr);
  feed.WaitForList();
  EXPECT_EQ(feed.Status().listed, 10u) << "the next filter change lists the store again";
}

// The same expression again (a space typed after it) leaves the list as it
// is; after a clear it lists the store again.
TEST(Feed, TheSameExpressionAgainKeepsTheList) {
  buffer::RingBuffer ring(100);
  std::atomic<int> replaced{0};
  Feed feed(ring, {});
  feed.OnListReplaced([&] { ++replaced; });
  capture::PacketQueue queue(100);
  Push(queue, 0, 20);
  feed.ConsumeWaiting(queue);
  feed.SetFilter(Compile("User-Name contains \"1\""));
  feed.WaitForList();
  EXPECT_EQ(replaced.load(), 1);
  feed.SetFilter(Compile("User-Name contains \"1\" "));
  feed.WaitForList();
  EXPECT_EQ(replaced.load(), 1) << "not walked again";
  EXPECT_EQ(feed.Status().listed, 11u);
  feed.Clear();
  feed.SetFilter(Compile("User-Name contains \"1\""));
  feed.WaitForList();
  EXPECT_EQ(feed.Status().listed, 11u) << "listed again after the clear";
}

// The consumer keeps taking packets while filter changes walk the store. Once
// the last change is listed, the list is exactly the stored packets that match
// it, in store order: none lost between the walk and the consumer, none twice.
TEST(Feed, RelistingWhilePacketsArriveLosesAndRepeatsNothing) {
  constexpr int kPackets = 60000;
  buffer::RingBuffer ring(kPackets);
  Feed feed(ring, {});
  capture::PacketQueue queue(1000);
  std::stop_source stop;
  auto consumer = std::async(std::launch::async, [&] { return feed.Run(stop.get_token(), queue, {}, {}); });
  std::thread producer([&] { Push(queue, 0, kPackets); });
  const std::vector<std::string> filters = {"User-Name contains \"1\"", "User-Name contains \"2\"", "",
                                            "User-Name contains \"3\""};
  for (int round = 0; feed.Status().total < kPackets; ++round) {
    feed.SetFilter(filters[static_cast<size_t>(round) % filters.size()].empty()
                       ? nullptr
                       : Compile(filters[static_cast<size_t>(round) % filters.size()]));
    if (round % 3 == 0) feed.WaitForList();
  }
  producer.join();
  feed.SetFilter(Compile("User-Name contains \"7\""));
  feed.WaitForList();
  stop.request_stop();
  ASSERT_TRUE(consumer.get());

  std::vector<std::string> expected;
  for (int i = 0; i < kPackets; ++i) {
    if (std::to_string(i).find('7') != std::string::npos) expected.push_back("u" + std::to_string(i));
  }
  EXPECT_EQ(Users(feed), expected);
  EXPECT_EQ(feed.Status().matched, expected.size());

  // A narrowing filter (one more character typed) while more arrives, and
  // the store lets the oldest go.
  std::stop_source stop_again;
  auto consumer_again = std::async(std::launch::async, [&] { return feed.Run(stop_again.get_token(), queue, {}, {}); });
  std::thread more([&] { Push(queue, kPackets, kPackets + 20000); });
  feed.SetFilter(Compile("User-Name contains \"77\""));
  more.join();
  ASSERT_TRUE(feed.WaitForTotal(kPackets + 20000, std::chrono::seconds(60)));
  feed.WaitForList();
  stop_again.request_stop();
  ASSERT_TRUE(consumer_again.get());
  expected.clear();
  for (int i = static_cast<int>(ring.Oldest()); i < kPackets + 20000; ++i) {
    if (std::to_string(i).find("77") != std::string::npos) expected.push_back("u" + std::to_string(i));
  }
  EXPECT_EQ(Users(feed), expected);
}

// A clear while a walk is under way drops the walk: the list stays empty, and
// what comes next is listed under the filter asked for last.
TEST(Feed, AClearCancelsTheWalkUnderWay) {
  constexpr int kPackets = 200000;
  buffer::RingBuffer ring(kPackets);
  std::atomic<int> replaced{0};  // outlives the feed, whose worker counts into it
  Feed feed(ring, {});
  capture::PacketQueue queue(1000);
  for (int i = 0; i < kPackets; i += 1000) {
    Push(queue, i, i + 1000);
    feed.ConsumeWaiting(queue);
  }
  feed.OnListReplaced([&] { ++replaced; });
  feed.SetFilter(Compile("User-Name =~ /^u2/"));
  feed.Clear();
  feed.WaitForList();
  EXPECT_EQ(feed.Status().listed, 0u);
  EXPECT_GE(replaced.load(), 1);
  Push(queue, kPackets, kPackets + 3);
  feed.ConsumeWaiting(queue);
  EXPECT_EQ(Users(feed), (std::vector<std::string>{"u200000", "u200001", "u200002"}));
  feed.SetFilter(Compile("User-Name =~ /^u1/"));
  feed.WaitForList();
  // The store holds u3 to u200002: of the names starting "u1", u1 itself has
  // been shed.
  EXPECT_EQ(feed.Status().listed, 111110u);
}

// Rows are read by the frame a draw took: rows shed since read as gone, never
// as the rows that took their places.
TEST(Feed, FramesReadShedRowsAsGone) {
  buffer::RingBuffer ring(4);
  Feed feed(ring, {});
  capture::PacketQueue queue(100);
  Push(queue, 0, 4);
  feed.ConsumeWaiting(queue);
  const ListFrame frame = feed.Frame();
  ASSERT_EQ(frame.size, 4u);
  Push(queue, 4, 6);  // u0 and u1 are shed
  feed.ConsumeWaiting(queue);
  const int indexes[] = {0, 1, 2, 3, 4};
  const std::vector<Listed> rows = feed.Rows(frame, indexes);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_FALSE(rows[0].packet);
  EXPECT_FALSE(rows[1].packet);
  EXPECT_EQ(rows[2].packet->GetString("User-Name"), "u2");
  EXPECT_EQ(rows[3].packet->GetString("User-Name"), "u3");
  EXPECT_FALSE(rows[4].packet) << "beyond the frame";
  EXPECT_EQ(feed.IndexOf(frame, rows[3].number), 3);
  EXPECT_EQ(feed.IndexOf(feed.Frame(), rows[3].number), 1);
  EXPECT_EQ(feed.IndexOf(frame, 0), -1) << "u0 is not listed any more";
  EXPECT_FALSE(feed.Find(0));
  EXPECT_EQ(feed.Find(5)->GetString("User-Name"), "u5");
}

// The list holds no packet the store has let go of: a listed packet leaves the
// list when newer packets push it out of the store, though none of them is
// listed (while paused too), and is not kept alive by the list.
TEST(Feed, AListedPacketLeavesTheListWithTheStore) {
  buffer::RingBuffer ring(4);
  FeedOptions options;
  options.filter = Compile("User-Name == \"u0\" OR User-Name == \"u2\"");
  Feed feed(ring, options);
  capture::PacketQueue queue(100);
  Push(queue, 0, 4);
  feed.ConsumeWaiting(queue);
  EXPECT_EQ(Users(feed), (std::vector<std::string>{"u0", "u2"}));
  const radius::PacketRef u0 = feed.Find(0);
  ASSERT_TRUE(u0);
  EXPECT_TRUE(feed.TogglePause());
  Push(queue, 4, 5);  // u0 leaves the store
  feed.ConsumeWaiting(queue);
  EXPECT_EQ(Users(feed), (std::vector<std::string>{"u2"}));
  EXPECT_FALSE(feed.Find(0));
  EXPECT_FALSE(feed.Stored(0));
  EXPECT_EQ(feed.Status().listed, 1u);
  Push(queue, 5, 8);  // and u2
  feed.ConsumeWaiting(queue);
  EXPECT_EQ(feed.Status().listed, 0u);
  EXPECT_TRUE(feed.ListedEntries().empty());
}

// A filter that narrows the list's own (typing one more character) lists
// exactly what a walk of the whole store would: what arrived since the list
// was built too, and, when the list missed packets (stored while paused, or
// before a clear), those as well.
TEST(Feed, ANarrowingFilterListsWhatTheWholeStoreWould) {
  buffer::RingBuffer ring(1000);
  Feed feed(ring, {});
  capture::PacketQueue queue(1000);
  auto expect_store_matches = [&](const std::string& needle, const std::string& when) {
    std::vector<std::string> expected;
    for (int i = static_cast<int>(ring.Oldest()); i < ring.Count(); ++i) {
      if (std::to_string(i).find(needle) != std::string::npos) expected.push_back("u" + std::to_string(i));
    }
    EXPECT_EQ(Users(feed), expected) << when;
  };
  Push(queue, 0, 300);
  feed.ConsumeWaiting(queue);
  feed.SetFilter(Compile("User-Name contains \"1\""));
  feed.WaitForList();
  Push(queue, 300, 600);  // listed by the consumer under the wider filter
  feed.ConsumeWaiting(queue);
  feed.SetFilter(Compile("User-Name contains \"11\""));
  feed.WaitForList();
  expect_store_matches("11", "narrowed");

  EXPECT_TRUE(feed.TogglePause());
  Push(queue, 600, 1200);  // u1110 among them; u0 to u199 leave the store
  feed.ConsumeWaiting(queue);
  EXPECT_FALSE(feed.TogglePause());
  feed.SetFilter(Compile("User-Name contains \"111\""));
  feed.WaitForList();
  expect_store_matches("111", "after a pause");

  feed.Clear();
  feed.SetFilter(Compile("User-Name contains \"1111\""));
  feed.WaitForList();
  expect_store_matches("1111", "after a clear");
}

// The headless path: no list, every matching packet to the hook in order, the
// hook's error ends the run, and an empty queue is reported so output can be
// flushed.
TEST(Feed, HeadlessHooksSeeMatchingPacketsAndEndTheRunOnError) {
  buffer::RingBuffer ring(100);
  FeedOptions options;
  options.keep_list = false;
  options.correlate = false;
  options.aggregate = false;
  options.filter = Compile("User-Name != \"u1\"");
  Feed feed(ring, options);
  capture::PacketQueue queue(100);
  Push(queue, 0, 6);
  std::vector<std::string> written;
  int idle = 0;
  Feed::Hooks hooks;
  hooks.on_listed = [&](const radius::Packet& p, const Listing&) -> util::Status {
    written.push_back(p.GetString("User-Name"));
    if (written.size() == 4) return util::Fail("disk full");
    return {};
  };
  hooks.on_idle = [&]() -> util::Status {
    ++idle;
    return {};
  };
  std::stop_source done;
  done.request_stop();  // the source has finished: the run ends once the queue is empty
  auto st = feed.Run({}, queue, done.get_token(), hooks);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Message(), "disk full");
  EXPECT_EQ(written, (std::vector<std::string>{"u0", "u2", "u3", "u4"}));
  EXPECT_EQ(feed.Status().matched, 4u);
  EXPECT_EQ(feed.Status().total, 5u) << "counted up to the packet whose write failed";
  EXPECT_EQ(feed.Status().listed, 0u);
  EXPECT_EQ(feed.Correlator().Len(), 0u);

  Feed again(ring, options);
  written.clear();
  hooks.on_listed = [&](const radius::Packet& p, const Listing&) -> util::Status {
    written.push_back(p.GetString("User-Name"));
    return {};
  };
  Push(queue, 6, 7);
  ASSERT_TRUE(again.Run({}, queue, done.get_token(), hooks));
  EXPECT_EQ(written, (std::vector<std::string>{"u6"}));
  EXPECT_EQ(idle, 1) << "once, when the queue ran empty";
}

// The interface looks up a packet's partner by store number, listed or not;
// the store answers until it lets the packet go. Each transaction that ends
// reaches the statistics once.
TEST(Feed, StoredPacketsAreFoundByNumberAndEndedTransactionsAreCounted) {
  buffer::RingBuffer ring(4);
  FeedOptions options;
  options.filter = Compile("packet.type == Access-Accept");
  Feed feed(ring, options);
  capture::PacketQueue queue(100);
  auto at = [](int ms) { return util::Timestamp::UTC(int64_t{ms} * 1000000); };
  auto request = [&](uint8_t id, const char* user, int ms) {
    return Message(1, id).Auth(id).User(user).From("10.0.0.1").To("10.0.0.2").Ports(5000, 1812).At(at(ms)).Build();
  };
  auto accept = [&](uint8_t id, int ms) {
    return Message(2, id).From("10.0.0.2").To("10.0.0.1").Ports(1812, 5000).At(at(ms)).Build();
  };
  for (const auto& p : {request(1, "first", 0), accept(1, 12), request(2, "second", 20), accept(2, 27)}) {
    ASSERT_TRUE(queue.Push(p, {}));
  }
  feed.ConsumeWaiting(queue);
  ASSERT_EQ(feed.Status().listed, 2u) << "only the answers are listed";
  ASSERT_FALSE(feed.Find(2)) << "the second request is not listed";
  ASSERT_TRUE(feed.Stored(2));
  EXPECT_EQ(feed.Stored(2)->GetString("User-Name"), "second");
  EXPECT_EQ(feed.FactsOf(2)->answer, 3);
  EXPECT_FALSE(feed.Stored(4)) << "not yet stored";
  EXPECT_FALSE(feed.Stored(-1));

  ASSERT_TRUE(queue.Push(request(3, "third", 40), {}));
  feed.ConsumeWaiting(queue);
  EXPECT_FALSE(feed.Stored(0)) << "let go of by the store";
  EXPECT_EQ(feed.Stored(4)->GetString("User-Name"), "third");

  const stats::TransactionStats tx = feed.Aggregator().Snapshot(0).Transactions;
  EXPECT_EQ(tx.All.Answered, 2u);
  EXPECT_EQ(tx.All.Unanswered, 0u) << "the third is still open";
  EXPECT_EQ(tx.All.Max, util::Duration(std::chrono::milliseconds(12)));
}

// What the tracker says of a packet changes after it was listed or not (a
// request ends unanswered at its timeout): a filter that reads it is always
// matched against the whole store, never against a list built earlier.
TEST(Feed, AFilterOnTransactionsIsMatchedAgainstTheWholeStore) {
  buffer::RingBuffer ring(100);
  Feed feed(ring, {});
  capture::PacketQueue queue(100);
  for (int i = 0; i < 20; ++i) {
    const auto id = static_cast<uint8_t>(i);
    ASSERT_TRUE(queue.Push(Message(1, id)
                               .Auth(id)
                               .User("u" + std::to_string(i))
                               .From("10.0.0.1")
                               .To("10.0.0.2")
                               .Ports(5000, 1812)
                               .At(util::Timestamp::UTC(0))
                               .Build(),
                           {}));
  }
  feed.ConsumeWaiting(queue);
  feed.SetFilter(Compile("packet.unanswered"));
  feed.WaitForList();
  EXPECT_EQ(feed.Status().listed, 0u) << "none has timed out yet";
  // A packet a minute later: every request has timed out by then.
  ASSERT_TRUE(queue.Push(
      Message(1, 200).Auth(9).From("10.0.0.9").To("10.0.0.2").At(util::Timestamp::UTC(60'000'000'000)).Build(), {}));
  feed.ConsumeWaiting(queue);
  feed.SetFilter(Compile("packet.unanswered AND User-Name contains \"1\""));
  feed.WaitForList();
  EXPECT_EQ(Users(feed),
            (std::vector<std::string>{"u1", "u10", "u11", "u12", "u13", "u14", "u15", "u16", "u17", "u18", "u19"}));
}

// A live source stamps packets as they arrive: when the client falls silent,
// the clock still ends its request at the timeout, with no later packet to
// say the time; a file's packets carry their own time and wait for one.
TEST(Feed, ALiveClockEndsASilentClientsRequestAtItsTimeout) {
  for (const bool live : {true, false}) {
    SCOPED_TRACE(live ? "live" : "file");
    buffer::RingBuffer ring(16);
    FeedOptions options;
    options.keep_list = false;
    options.correlate = false;
    options.aggregate = false;
    options.end_with_source = false;
    options.live_clock = live;
    options.tracking.timeout = std::chrono::seconds(10);
    Feed feed(ring, options);
    capture::PacketQueue queue(16);
    const auto eleven_seconds_ago = util::Timestamp::UTC(util::Timestamp::Now().UnixNanos() - 11'000'000'000);
    ASSERT_TRUE(queue.Push(
        Message(1, 7).Auth(7).From("10.0.0.1").To("10.0.0.2").Ports(5000, 1812).At(eleven_seconds_ago).Build(), {}));
    std::promise<transaction::Outcome> ended;
    Feed::Hooks hooks;
    hooks.on_completed = [&](const transaction::Transaction& tx) -> util::Status {
      ended.set_value(tx.outcome);
      return {};
    };
    std::stop_source stop;
    auto consumer = std::async(std::launch::async, [&] { return feed.Run(stop.get_token(), queue, {}, hooks); });
    auto outcome = ended.get_future();
    // Two ticks of the clock are plenty; a file's request must not end in them.
    const bool came = outcome.wait_for(std::chrono::milliseconds(2500)) == std::future_status::ready;
    stop.request_stop();
    ASSERT_TRUE(consumer.get());
    EXPECT_EQ(came, live);
    if (came) {
      EXPECT_EQ(outcome.get(), transaction::Outcome::Unanswered);
    }
    EXPECT_EQ(feed.Status().transactions.unanswered, live ? 1u : 0u);
  }
}

}  // namespace
}  // namespace vexlon::feed
