/*
 * Wraps BusMaster calls so that each one asks the stop request first and turns a bad reset or a
 * short echo into DeviceStepFailed. The holdStops flag is the state the steps share: it mutes stop
 * requests and makes idle waits run whole.
 */
#include "BusSteps.h"

#include <thread>

std::string DeviceOutcomeText(DeviceOutcome outcome) {
  switch (outcome) {
    case DeviceOutcome::Done: return "done";
    case DeviceOutcome::NotOnBus: return "the device is not on the bus";
    case DeviceOutcome::CrcWrong: return "what the device sent has a wrong CRC";
    case DeviceOutcome::DidNotTake: return "the device did not take the write";
    case DeviceOutcome::Refused: return "the device cannot take these values";
    case DeviceOutcome::LineHeldLow: return "The line is held low: a short circuit or no pull-up.";
    case DeviceOutcome::NoEcho: return "No echo: check the adapter and the port.";
    // Stopped breaks out to the final return, which also answers any value outside the
    // enumerators.
    case DeviceOutcome::Stopped: break;
  }
  return "stopped";
}

BusSteps::BusSteps(BusMaster& master, IdleWait idleWait, StopRequest stopRequested)
    : master_(master), idleWait_(std::move(idleWait)), stopRequested_(std::move(stopRequested)) {}

namespace {

void takeVerdict(ResetOutcome outcome) {
  switch (outcome) {
    case ResetOutcome::Presence: return;
    case ResetOutcome::NoPresence: throw DeviceStepFailed{DeviceOutcome::NotOnBus};
    case ResetOutcome::LineHeldLow: throw DeviceStepFailed{DeviceOutcome::LineHeldLow};
    case ResetOutcome::NoEcho: throw DeviceStepFailed{DeviceOutcome::NoEcho};
  }
}

}  // namespace

void BusSteps::reset() {
  checkStop();
  takeVerdict(master_.reset());
}

std::string BusSteps::resetAndExchange(const std::string& slots) {
  // Without joined support, the reset and the slots cost two round trips.
  if (!master_.joinsResetAndBlock()) {
    reset();
    return exchange(slots);
  }
  checkStop();
  ResetOutcome outcome;
  try {
    outcome = master_.resetAndExchange(slots);
  } catch (const NoEchoError&) {
    throw DeviceStepFailed{DeviceOutcome::NoEcho};
  }
  // The verdict is checked only after the joined round trip, so the echoes that follow a failed
  // reset are never returned.
  takeVerdict(outcome);
  return master_.lastEchoes();
}

std::string BusSteps::exchange(const std::string& slots) {
  checkStop();
  try {
    master_.exchangeSlots(slots);
  } catch (const NoEchoError&) {
    throw DeviceStepFailed{DeviceOutcome::NoEcho};
  }
  return master_.lastEchoes();
}

void BusSteps::exchangePowered(const std::string& slots, std::chrono::microseconds time) {
  checkStop();
  // armed is false where the adapter has no strong pull-up, and the time is then still waited
  // through idle.
  const bool armed = master_.armStrongPullup(time);
  try {
    try {
      master_.exchangeSlots(slots);
    } catch (const NoEchoError&) {
      throw DeviceStepFailed{DeviceOutcome::NoEcho};
    }
    idle(time);
  } catch (...) {
    // The failure that ended the step is the one to tell, not a second one here.
    if (armed) {
      try {
        master_.endStrongPullup();
      } catch (...) {
      }
    }
    throw;
  }
  // On success the pull-up ends outside the try, so a failure to end it propagates.
  if (armed) master_.endStrongPullup();
}

void BusSteps::idle(std::chrono::microseconds time) {
  if (idleWait_(time)) return;
  // Without held stops, a wait that was cut short ends the step as Stopped.
  if (!stopsHeld_) throw DeviceStepFailed{DeviceOutcome::Stopped};
  // Cut short by the stop request: the whole time again, which is at least what was left.
  std::this_thread::sleep_for(time);
}

void BusSteps::checkStop() const {
  if (!stopsHeld_ && stopRequested_ && stopRequested_()) throw DeviceStepFailed{DeviceOutcome::Stopped};
}
