// Frames of a live sequence drawn ahead in a pool of Web Workers, no shared memory needed: each
// worker draws a frame whole and hands its pixels over, so a page without cross-origin isolation
// gets every core. Frame k is drawn directly from the seed, so any worker may draw any frame.
//   const source = new FrameSource();
//   await source.start(settings, { from: 1, size: width * height * 4 });  // first frames ready
//   const pixels = source.take(k);   // RGBA of frame k, or null while it is being drawn
//   source.giveBack(pixels);         // its memory, for a frame still to draw
//   source.stop();
// Where no worker can be had (no Worker in the page, or a bundle that left frame-worker.mjs behind;
// workerUrl says where it is), the frames are drawn on the page's own thread as they are taken.
import GlassPattern from "./glasspattern.mjs";

export class FrameSource {
  constructor({ workers = Math.max(2, globalThis.navigator?.hardwareConcurrency ?? 2),
                ahead = undefined,
                workerUrl = new URL("./frame-worker.mjs", import.meta.url) } = {}) {
    this.workers = typeof Worker === "function"
      ? Array.from({ length: workers }, () => ({
          worker: new Worker(workerUrl, { type: "module" }), busy: 0, lost: false }))
      : [];
    // Enough frames in hand that slow frames never hold the screen: a quarter of a second at
    // 60 Hz on two cores, more with more.
    this.ahead = ahead ?? Math.max(16, 2 * workers + 2);
    this.trial = 0;
    this.ready = new Map();
    this.spare = [];
    for (const entry of this.workers) {
      entry.worker.onmessage = ({ data }) => this.#received(entry, data);
      entry.worker.onerror = (event) => {
        event.preventDefault?.();
        this.#lost(entry);
      };
    }
  }

  // Drawn on this thread: no worker left.
  get onThisThread() {
    return this.workers.every((entry) => entry.lost);
  }

  // Starts drawing frames `from`, `from + 1`, ... of `settings` (with their seed); resolves once
  // the first `ahead` are ready, or rejects with the first frame's error.
  start(settings, { from = 1, size }) {
    this.stop();
    this.trial += 1;
    Object.assign(this, { settings, size, next: from, wanted: from });
    return new Promise((resolve, reject) => {
      this.waiting = { resolve, reject };
      if (this.onThisThread) this.#drawHere();
      else this.#ask();
    });
  }

  // Frame k's pixels if drawn, else null; frames before k are let go.
  take(frame) {
    if (this.onThisThread && this.engine && this.settings) {
      const into = this.spare.pop() ?? new Uint8ClampedArray(this.size);
      this.engine.renderRGBA({ ...this.settings, frame }, { metadata: false, into });
      return into;
    }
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

  // The engine on this thread, for a start that no worker can draw.
  async #drawHere() {
    const waiting = this.waiting;
    try {
      this.engine ??= await GlassPattern();
      this.engine.renderRGBA({ ...this.settings, frame: this.next }, { metadata: false });
      waiting?.resolve();
    } catch (error) {
      waiting?.reject(error);
    }
    if (this.waiting === waiting) this.waiting = null;
  }

  #lost(entry) {
    entry.lost = true;
    entry.busy = 0;
    if (this.onThisThread && this.waiting) this.#drawHere();
    else this.#ask();
  }

  // Asks idle workers for the next frames, keeping `ahead` in hand or on the way.
  #ask() {
    if (this.settings === null || this.settings === undefined) return;
    const onTheWay = this.workers.reduce((n, entry) => n + entry.busy, 0);
    let room = this.ahead - this.ready.size - onTheWay;
    for (const entry of this.workers) {
      while (room > 0 && entry.busy < 2 && !entry.lost) {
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
      this.waiting?.reject(new Error(data.error));
      this.waiting = null;
      return;
    }
    if (data.frame < this.wanted) this.giveBack(data.pixels);
    else this.ready.set(data.frame, data.pixels);
    // Started with every frame ahead in hand, or as many as the live workers have on the way.
    const working = this.workers.filter((worker) => !worker.lost).length;
    if (this.waiting && this.ready.size >= Math.min(this.ahead, this.ahead - 2 * (this.workers.length - working))) {
      this.waiting.resolve();
      this.waiting = null;
    }
    this.#ask();
  }
}
