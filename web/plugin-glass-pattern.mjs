// jsPsych plugin: a Glass pattern in a canvas, static or live, with a key or button response.
// Load jsPsych's browser bundle first (it defines jsPsychModule), then import this module:
//   import GlassPatternPlugin from "./plugin-glass-pattern.mjs";
// or, in a bundle of modules:
//   import * as jsPsychModule from "jspsych";
//   import { pluginFor } from "glasspattern/plugin";
//   const GlassPatternPlugin = pluginFor(jsPsychModule);
// Every setting of the engine is a parameter of the same name (phi, coherence, geometry, ...),
// but type, which is jsPsych's own: the pairs' type is pattern_type. Lengths may be strings with
// a unit ("2deg", "15arcmin") given ppd or the screen. Either geometry is drawn exactly
// as the lab's renderer draws it.
import GlassPattern, { FrameSource } from "./dist/glasspattern.mjs";

const engine = await GlassPattern();
// A few drawings of each geometry while the page loads, so the browser has compiled the engine's
// hot code for speed before the first trial's frames count.
for (let frame = 0; frame < 8; ++frame)
  for (const geometry of ["pixel", "subpixel"])
    engine.render({ geometry, width: 256, height: 256, coherence: 50, frame,
                    ...(geometry === "subpixel" ? { dot_shape: "gaussian", dot_sigma: 1,
                                                    polarity: "mixed", background: 128 } : {}) },
                  { metadata: false });

// The plugin's class, its parameter types taken from the jsPsych module given: the one a bundler
// imports (import * as jsPsychModule from "jspsych"), or the browser bundle's global.
// `workerUrl` says where a bundle put frame-worker.mjs, for live frames drawn ahead.
export function pluginFor({ ParameterType }, { workerUrl } = {}) {
  if (workerUrl !== undefined) frameWorkerUrl = workerUrl;
  const KindTypes = {
    switch: ParameterType.BOOL,
    choice: ParameterType.STRING,
    whole: ParameterType.INT,
    real: ParameterType.FLOAT,
    numbers: ParameterType.COMPLEX, // "lms:0.1,-0.1,0", or an array of numbers
  };

  // jsPsych's own names: a setting of the same name is the parameter named here.
  const Renamed = { type: "pattern_type" };
  const parameterOf = (setting) => Renamed[setting] ?? setting;

  // One parameter a setting, from the engine's table; left out, a setting keeps its default.
  const settingParameters = Object.fromEntries(
    engine.settingRows().map((row) => [
      parameterOf(row.name),
      {
        type: row.length ? ParameterType.COMPLEX : KindTypes[row.kind], // a number or "2deg"
        default: null, // not given: the engine's default
        description: row.help + (row.choices.length ? `: ${row.choices.join(", ")}` : ""),
      },
    ]),
  );
  // The display's figures, the seed, the layers and the rounding, from the engine's second table.
  const contextRows = engine.contextRows();
  const DisplayNames = contextRows.filter((row) => row.kind === "display").map((row) => row.name);
  const ContextTypes = { seed: ParameterType.INT, layers: ParameterType.COMPLEX,
                         rounding: ParameterType.BOOL, display: ParameterType.FLOAT };
  const contextParameters = Object.fromEntries(
    contextRows
      .filter((row) => row.kind in ContextTypes)
      .map((row) => [
        row.name,
        {
          type: ContextTypes[row.kind],
          // Lengths in degrees come to whole pixels at any pixels per degree, a chinrest's too.
          default: row.kind === "rounding" ? true : null,
          description:
            row.name === "ppd"
              ? "pixels per degree; none: the px2deg a virtual-chinrest trial stored, if any"
              : row.name === "seed"
                ? "random seed; none: a fresh one"
                : row.help,
        },
      ]),
  );

  const info = {
    name: "glass-pattern",
    version: "1.0.0",
    parameters: {
      ...settingParameters,
      ...contextParameters,
      refreshes_per_frame: {
        type: ParameterType.INT,
        default: null,
        description: "a new frame of the sequence every this many screen refreshes; none: static",
      },
      max_dropped_frames: {
        type: ParameterType.INT,
        default: null,
        description: "more frames than this shown late (an interval over half a refresh beyond " +
          "its refreshes_per_frame) mark the trial's data with dropped_frames_exceeded; none: no " +
          "limit",
      },
      end_on_dropped_frames: {
        type: ParameterType.BOOL,
        default: false,
        description: "end the trial at once when max_dropped_frames is exceeded",
      },
      device_pixels: {
        type: ParameterType.BOOL,
        default: false,
        description: "draw at device pixels on screens of a pixel ratio above 1 (the pattern is " +
          "drawn, not resampled, and ppd counts CSS pixels)",
      },
      prompt: { type: ParameterType.HTML_STRING, default: null, description: "shown below the pattern" },
      choices: { type: ParameterType.KEYS, default: "ALL_KEYS" },
      button_choices: { type: ParameterType.STRING, array: true, default: [] },
      stimulus_duration: { type: ParameterType.INT, default: null },
      trial_duration: { type: ParameterType.INT, default: null },
      response_ends_trial: { type: ParameterType.BOOL, default: true },
    },
    data: {
      settings: { type: ParameterType.OBJECT },
      seed: { type: ParameterType.INT },
      sha256: { type: ParameterType.STRING },
      response: { type: ParameterType.STRING },
      rt: { type: ParameterType.INT },
      frames_shown: { type: ParameterType.INT },
      frame_intervals: { type: ParameterType.FLOAT, array: true },
      refresh_hz: { type: ParameterType.FLOAT },
      dropped_frames: { type: ParameterType.INT },
      dropped_frames_exceeded: { type: ParameterType.BOOL },
      screen_width: { type: ParameterType.INT },
      screen_height: { type: ParameterType.INT },
      device_pixel_ratio: { type: ParameterType.FLOAT },
      ppd: { type: ParameterType.FLOAT },
      error: { type: ParameterType.STRING },
    },
  };

  class GlassPatternPlugin {
    static info = info;

    constructor(jsPsych) {
      this.jsPsych = jsPsych;
    }

    // The settings the engine takes: the trial's settings given, and the display.
    settingsOf(trial) {
      const settings = {};
      for (const row of engine.settingRows()) {
        const value = trial[parameterOf(row.name)];
        if (value !== undefined && value !== null) settings[row.name] = value;
      }
      let ppd = trial.ppd;
      if (ppd === null && trial.viewing_distance_cm === null) {
        const chinrest = this.jsPsych.data.get().select("px2deg").values.filter((v) => v > 0);
        if (chinrest.length) ppd = chinrest[chinrest.length - 1];
      }
      const ratio = trial.device_pixels ? globalThis.devicePixelRatio || 1 : 1;
      if (ppd !== null) settings.ppd = ppd * ratio;
      for (const name of DisplayNames.slice(1))
        if (trial[name] !== null) settings[name] = trial[name] * (name === "screen_width_px" ? ratio : 1);
      if (trial.layers !== null && trial.layers !== undefined) settings.layers = trial.layers;
      if (trial.round_lengths !== null && trial.round_lengths !== undefined)
        settings.round_lengths = trial.round_lengths;
      return { settings, ratio };
    }

    trial(display_element, trial) {
      const { settings, ratio } = this.settingsOf(trial);
      const seed = trial.seed ?? Math.floor(Math.random() * 2 ** 32);
      const data = { settings, seed, sha256: null, response: null, rt: null, frames_shown: 0,
                     frame_intervals: [], refresh_hz: null, dropped_frames: 0,
                     dropped_frames_exceeded: false, screen_width: globalThis.screen?.width ?? null,
                     screen_height: globalThis.screen?.height ?? null,
                     device_pixel_ratio: globalThis.devicePixelRatio ?? 1,
                     ppd: null, error: null };
      const live = trial.refreshes_per_frame !== null && trial.refreshes_per_frame > 0;
      const refused = (error) => {
        // A bad setting: its message in place of the pattern, until a key or the trial's end.
        const message = document.createElement("p");
        message.className = "glass-pattern-error";
        message.style.color = "#b00";
        message.textContent = error.message;
        display_element.replaceChildren(message);
        data.error = `${error.name}: ${error.message}`;
        const end = () => {
          this.jsPsych.pluginAPI.cancelAllKeyboardResponses();
          this.jsPsych.pluginAPI.clearAllTimeouts();
          display_element.innerHTML = "";
          this.jsPsych.finishTrial(data);
        };
        this.jsPsych.pluginAPI.getKeyboardResponse({ callback_function: end, persist: false });
        if (trial.trial_duration !== null) this.jsPsych.pluginAPI.setTimeout(end, trial.trial_duration);
      };
      let first;
      try {
        first = engine.renderRGBA({ ...settings, seed, frame: 0 });
      } catch (error) {
        refused(error);
        return;
      }
      data.sha256 = first.metadata.picture.sha256;
      // The pixels per degree drawn with: given, or worked out from the screen.
      data.ppd = first.metadata.display?.pixels_per_degree ?? null;
      const canvas = document.createElement("canvas");
      canvas.id = "glass-pattern-canvas";
      canvas.width = first.width;
      canvas.height = first.height;
      canvas.style.width = `${first.width / ratio}px`;
      canvas.style.height = `${first.height / ratio}px`;
      canvas.style.imageRendering = "pixelated";
      display_element.innerHTML = "";
      display_element.appendChild(canvas);
      if (trial.prompt !== null) display_element.insertAdjacentHTML("beforeend", trial.prompt);
      // Opaque: the page composites it without blending.
      const context = canvas.getContext("2d", { alpha: false });
      context.putImageData(new ImageData(first.pixels, first.width, first.height), 0, 0);
      // Shown only once the browser puts up frames at its steady rate: the first refreshes of a
      // new page or canvas can take hundreds of milliseconds, which would hold the first frame on
      // the screen that long. Meanwhile the workers draw the frames ahead.
      canvas.style.visibility = "hidden";
      const source = live ? frameSource() : null;
      let frame = 0;
      let animation = null;
      let finished = false;
      let shownAt = null;
      let buttons = [];
      let refreshMs = null;

      const end = () => {
        if (finished) return;
        finished = true;
        if (animation !== null) cancelAnimationFrame(animation);
        source?.stop();
        this.jsPsych.pluginAPI.cancelAllKeyboardResponses();
        this.jsPsych.pluginAPI.clearAllTimeouts();
        display_element.innerHTML = "";
        this.jsPsych.finishTrial(data);
      };
      const respond = (response, rt) => {
        if (data.response !== null || finished) return;
        data.response = response;
        data.rt = Math.round(rt);
        buttons.forEach((button) => (button.disabled = true));
        if (trial.response_ends_trial) end();
      };

      // Live: each frame is put up on its refresh once a worker has drawn it; one not ready in
      // time stays due and goes up on the next refresh, and its interval shows it late.
      let lastFrameAt = null;
      let refreshes = 0;
      const late = () => (trial.refreshes_per_frame + 0.5) * refreshMs;
      const tick = (now) => {
        if (finished) return;
        refreshes += 1;
        if (refreshes >= trial.refreshes_per_frame) {
          const pixels = source.take(frame + 1);
          if (pixels !== null) {
            context.putImageData(new ImageData(pixels, first.width, first.height), 0, 0);
            source.giveBack(pixels);
            frame += 1;
            refreshes = 0;
            data.frames_shown += 1;
            const interval = now - lastFrameAt;
            data.frame_intervals.push(interval);
            lastFrameAt = now;
            if (interval > late()) data.dropped_frames += 1;
            if (trial.max_dropped_frames !== null && data.dropped_frames > trial.max_dropped_frames) {
              data.dropped_frames_exceeded = true;
              if (trial.end_on_dropped_frames) return end();
            }
          }
        }
        animation = requestAnimationFrame(tick);
      };

      const show = (now) => {
        canvas.style.visibility = "visible";
        shownAt = now;
        lastFrameAt = now; // the first interval is the first frame's time on the screen
        data.frames_shown = 1;
        buttons = trial.button_choices.map((label, index) => {
          const button = document.createElement("button");
          button.className = "jspsych-btn glass-pattern-button";
          button.textContent = label;
          button.addEventListener("click", () => respond(String(index), performance.now() - shownAt));
          display_element.appendChild(button);
          return button;
        });
        if (trial.choices !== "NO_KEYS") {
          this.jsPsych.pluginAPI.getKeyboardResponse({
            callback_function: (info) => respond(info.key, info.rt),
            valid_responses: trial.choices,
            rt_method: "performance",
            persist: false,
            allow_held_key: false,
          });
        }
        if (trial.stimulus_duration !== null)
          this.jsPsych.pluginAPI.setTimeout(() => {
            if (animation !== null) cancelAnimationFrame(animation);
            animation = null;
            canvas.style.visibility = "hidden";
          }, trial.stimulus_duration);
        if (trial.trial_duration !== null)
          this.jsPsych.pluginAPI.setTimeout(end, trial.trial_duration);
        animation = live ? requestAnimationFrame(tick) : null;
      };

      // The refresh measured before the stimulus: the median of the last intervals once they are
      // steady (each within half a refresh of the one before), or after at most a second and a
      // half; live frames wait too for the workers' first frames.
      const waitFrom = performance.now();
      const stamps = [];
      let framesReady = !live;
      const wait = (now) => {
        if (finished) return;
        stamps.push(now);
        const intervals = stamps.slice(-11).map((t, n, all) => t - all[n - 1]).slice(1);
        const sorted = [...intervals].sort((a, b) => a - b);
        const median = sorted[Math.floor(sorted.length / 2)];
        const steady = intervals.length >= 10 &&
          intervals.every((interval) => Math.abs(interval - median) < 0.5 * median);
        if ((steady || now - waitFrom > 1500) && framesReady && intervals.length > 0) {
          refreshMs = median;
          data.refresh_hz = Math.round(100000 / median) / 100;
          show(now);
        } else {
          animation = requestAnimationFrame(wait);
        }
      };
      if (live)
        source.start({ ...settings, seed }, { from: 1, size: first.pixels.length }).then(
          () => { framesReady = true; },
          (error) => { if (!finished) { finished = true; cancelAnimationFrame(animation); refused(error); } });
      animation = requestAnimationFrame(wait);
    }
  }

  return GlassPatternPlugin;
}

// One pool of workers for every trial of the page, made at the first live trial.
let pool = null;
let frameWorkerUrl;
const frameSource = () =>
  (pool ??= new FrameSource(frameWorkerUrl === undefined ? {} : { workerUrl: frameWorkerUrl }));

// With jsPsych's browser bundle loaded first, the plugin is ready made; a bundle of modules
// makes it with pluginFor(jsPsychModule).
const GlassPatternPlugin = globalThis.jsPsychModule ? pluginFor(globalThis.jsPsychModule) : null;
export default GlassPatternPlugin;
export { engine };
