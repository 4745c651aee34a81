#pragma once
// One operation on the wire at a time: the main window's commands and the bus
// operations of the Devices window each hold this while they use the port, and do not
// start while another holds it. Used on the user-interface thread only.

class WireAccess {
 public:
  // True when the wire was free and is now held by the caller.
  bool tryAcquire();
  void release();
  bool busy() const { return busy_; }
  // Counts the holds taken: a holder that sees more than its own knows that someone else
  // used the port in between.
  unsigned long holds() const { return holds_; }

  // Holds the wire for its lifetime if it was free; tells by held().
  class Hold {
   public:
    explicit Hold(WireAccess& access) : access_(access), held_(access.tryAcquire()) {}
    ~Hold() {
      if (held_) access_.release();
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    bool held() const { return held_; }

   private:
    WireAccess& access_;
    bool held_;
  };

 private:
  bool busy_ = false;
  unsigned long holds_ = 0;
};
