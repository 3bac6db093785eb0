// The wait loop driven by a scripted event queue and a sleep that only counts.
#include "blendgrid/wait_loop.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <ostream>
#include <vector>

namespace blendgrid {
namespace {

// A queue that hands out its events one per poll, then reports none; and a
// sleep that records its durations. If the loop would go on past maxTurns,
// the sleep throws, so a loop that never ends shows as that exception.
struct ScriptedPump {
  struct TurnLimit {};

  std::vector<Uint8> events;  // event types, in queue order
  unsigned maxTurns = 100;
  std::size_t next = 0;
  std::vector<Uint32> sleeps;

  EventPump pump() {
    return {[this](SDL_Event* event) {
              if (next == events.size()) return 0;
              // Like SDL, fill the whole record for the event taken.
              *event = SDL_Event{};
              event->type = events[next++];
              return 1;
            },
            [this](Uint32 ms) {
              if (sleeps.size() == maxTurns) throw TurnLimit{};
              sleeps.push_back(ms);
            }};
  }
};

struct Case {
  const char* name;
  std::vector<Uint8> events;
  std::optional<unsigned> turns;  // none: the loop does not end
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class WaitLoopTest : public ::testing::TestWithParam<Case> {};

TEST_P(WaitLoopTest, TakesOneEventAndOneSecondPerTurn) {
  ScriptedPump script;
  script.events = GetParam().events;
  if (GetParam().turns) {
    EXPECT_EQ(waitForKeyOrQuit(script.pump()), *GetParam().turns);
    EXPECT_EQ(script.sleeps.size(), *GetParam().turns);
    EXPECT_EQ(script.next, *GetParam().turns) << "each turn polls exactly once";
  } else {
    EXPECT_THROW(waitForKeyOrQuit(script.pump()), ScriptedPump::TurnLimit);
    EXPECT_EQ(script.next, script.events.size()) << "every queued event was taken";
  }
  for (Uint32 ms : script.sleeps) EXPECT_EQ(ms, 1000u);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, WaitLoopTest,
    ::testing::Values(Case{"KeyDownAlone", {SDL_KEYDOWN}, 1u}, Case{"QuitAlone", {SDL_QUIT}, 1u},
                      Case{"NothingEverArrives", {}, std::nullopt},
                      Case{"KeyUpMotionButtonsFocusNeverEnd",
                           {SDL_KEYUP, SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP,
                            SDL_ACTIVEEVENT, SDL_VIDEOEXPOSE},
                           std::nullopt},
                      Case{"ThreeMotionsAheadOfKeyDownCostThreeTurns",
                           {SDL_MOUSEMOTION, SDL_MOUSEMOTION, SDL_MOUSEMOTION, SDL_KEYDOWN},
                           4u},
                      Case{"EventsBehindTheEndingOneAreLeftQueued",
                           {SDL_MOUSEBUTTONDOWN, SDL_QUIT, SDL_MOUSEMOTION, SDL_KEYDOWN},
                           2u}),
    [](const auto& info) { return std::string(info.param.name); });

// Before the first event arrives the record is in a known, empty state, and
// polls that find nothing leave it so: the loop keeps waiting.
TEST(WaitLoop, EmptyPollsBeforeAnyEventDoNotEndIt) {
  unsigned polls = 0;
  std::vector<Uint32> sleeps;
  EventPump pump{[&](SDL_Event* event) {
                   ++polls;
                   EXPECT_EQ(event->type, SDL_NOEVENT) << "poll " << polls;
                   if (polls < 5) return 0;  // nothing yet, record untouched
                   event->type = SDL_KEYDOWN;
                   return 1;
                 },
                 [&](Uint32 ms) { sleeps.push_back(ms); }};
  EXPECT_EQ(waitForKeyOrQuit(pump), 5u);
  EXPECT_EQ(sleeps.size(), 5u);
}

}  // namespace
}  // namespace blendgrid
