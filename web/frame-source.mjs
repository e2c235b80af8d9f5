// Frames of a live sequence drawn ahead in a pool of Web Workers, no shared memory needed: each
// worker draws a frame whole and hands its pixels over, so a page without cross-origin isolation
// gets every core. Frame k is drawn directly from the seed, so any worker may draw any frame.
//   const source = new FrameSource();
//   await source.start(settings, { from: 1, size: width * height * 4 });  // first frames ready
//   const pixels = source.take(k);   // RGBA of frame k, or null while it is being drawn
//   source.giveBack(pixels);         // its memory, for a frame still to draw
//   source.stop();
export class FrameSource {
  constructor({ workers = Math.max(2, globalThis.navigator?.hardwareConcurrency ?? 2),
                ahead = undefined } = {}) {
    this.workers = Array.from({ length: workers }, () => ({
      worker: new Worker(new URL("./frame-worker.mjs", import.meta.url), { type: "module" }),
      busy: 0,
    }));
    // Enough frames in hand that one slow frame never holds the screen.
    this.ahead = ahead ?? 2 * workers + 2;
    this.trial = 0;
    this.ready = new Map();
    this.spare = [];
    this.error = null;
    for (const entry of this.workers)
      entry.worker.onmessage = ({ data }) => this.#received(entry, data);
  }

  // Starts drawing frames `from`, `from + 1`, ... of `settings` (with their seed); resolves once
  // the first `ahead` are ready, or rejects with the first frame's error.
  start(settings, { from = 1, size }) {
    this.stop();
    this.trial += 1;
    Object.assign(this, { settings, size, next: from, wanted: from });
    return new Promise((resolve, reject) => {
      this.waiting = { resolve, reject };
      this.#ask();
    });
  }

  // Frame k's pixels if drawn, else null; frames before k are let go.
  take(frame) {
    for (const [k, pixels] of this.ready)
      if (k < frame) {
        this.ready.delete(k);
        this.giveBack(pixels);
      }
    const pixels = this.ready.get(frame) ?? null;
    if (pixels !== null) {
      this.ready.delete(frame);
      this.wanted = frame + 1;
      this.#ask();
    }
    return pixels;
  }

  // Frames drawn and not yet taken.
  get inHand() {
    return this.ready.size;
  }

  giveBack(pixels) {
    if (pixels.byteLength === this.size && this.spare.length < this.ahead) this.spare.push(pixels);
  }

  stop() {
    for (const pixels of this.ready.values()) this.giveBack(pixels);
    this.ready.clear();
    this.waiting = null;
    this.settings = null;
  }

  terminate() {
    this.stop();
    for (const { worker } of this.workers) worker.terminate();
  }

  // Asks idle workers for the next frames, keeping `ahead` in hand or on the way.
  #ask() {
    if (this.settings === null) return;
    const onTheWay = this.workers.reduce((n, entry) => n + entry.busy, 0);
    let room = this.ahead - this.ready.size - onTheWay;
    for (const entry of this.workers) {
      while (room > 0 && entry.busy < 2) {
        const buffer = this.spare.pop()?.buffer;
        entry.worker.postMessage({ trial: this.trial, frame: this.next++, settings: this.settings,
                                   size: this.size, buffer }, buffer ? [buffer] : []);
        entry.busy += 1;
        room -= 1;
      }
    }
  }

  #received(entry, data) {
    entry.busy -= 1;
    if (data.trial !== this.trial || this.settings === null) {
      // An earlier trial's frame: its worker is free for this one's.
      if (data.pixels) this.giveBack(data.pixels);
      this.#ask();
      return;
    }
    if (data.error !== undefined) {
      this.error = data.error;
      this.waiting?.reject(new Error(data.error));
      this.waiting = null;
      return;
    }
    if (data.frame < this.wanted) this.giveBack(data.pixels);
    else this.ready.set(data.frame, data.pixels);
    if (this.waiting && this.ready.size >= Math.min(this.ahead, 2 * this.workers.length)) {
      this.waiting.resolve();
      this.waiting = null;
    }
    this.#ask();
  }
}
