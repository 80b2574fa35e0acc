// What the page and the server say to each other over the socket, in one home
// for both. Binary messages carry the reader's screen one way and the
// visitor's keys (DOS key bytes) the other; text messages carry the seat:
//   page:   "new"  |  "resume SECRET"  |  "ping"
//   server: "seat SECRET GRACE_SECONDS"  |  "pong"
// The page pings every few seconds and takes a link that answers nothing
// for a while as lost, whatever its socket says.
// A close code says why the visit ended, so the page can say it in words.

export const CLOSE = {
  closed: 4000,    // the reader ended: Q through the closing screens
  full: 4001,      // every seat is taken
  idle: 4002,      // no key for the idle time
  ended: 4003,     // the reader was no longer kept when the page came back
  shutdown: 4004,  // the server is stopping
  crowded: 4005,   // too many connections from one address
  failed: 4006,    // the reader could not start, or ended in error
  silent: 4010,    // the page gave up on a link that answered nothing (sent by the page)
  tooLarge: 1009,  // a message past MESSAGE_MAX
};

// A burst of keys, or the seat's one line, is far smaller.
export const MESSAGE_MAX = 4096;

// Both ends agree on the seat's words.
export const SAY_NEW = 'new';
export const SAY_RESUME = 'resume';
export const SAY_SEAT = 'seat';
export const SAY_PING = 'ping';
export const SAY_PONG = 'pong';
