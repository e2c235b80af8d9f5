// Writes the package's TypeScript declarations from the engine's own tables, so every setting is
// typed as the engine reads it: node declarations.mjs (the build runs it after the engine).
import { writeFileSync } from "node:fs";
import GlassPattern from "./dist/glasspattern.mjs";

const engine = await GlassPattern();
const comment = (text) => `  /** ${text.replaceAll("*/", "* /")} */\n`;
const typeOf = (row) => {
  if (row.kind === "choice") return row.choices.map((choice) => JSON.stringify(choice)).join(" | ");
  if (row.kind === "switch") return "boolean";
  if (row.kind === "numbers") return row.choices.length ? "string" : "string | number[]";
  if (row.word) return `number | ${JSON.stringify(row.word)}`;
  return row.length ? "number | string" : "number";
};
const ContextTypes = { seed: "number", display: "number", rounding: "boolean", frame: "number",
                       layers: "Layer[]", mask: "never" };

let settings = "", canvas = "";
for (const row of engine.settingRows()) {
  const line = comment(row.help) + `  ${row.name}?: ${typeOf(row)}${row.default === null ? " | null" : ""};\n`;
  if (row.canvas) canvas += line;
  else settings += line;
}
let context = "";
for (const row of engine.contextRows())
  context += comment(row.help) + `  ${row.name}?: ${ContextTypes[row.kind]} | null;\n`;

writeFileSync(new URL("./dist/glasspattern.d.ts", import.meta.url), `// Made from the engine's tables by declarations.mjs.

/** The settings of one layer: a drawing's own, but for the canvas's. */
export interface Layer {
${settings}}

/** Every setting of a drawing: a layer's, the canvas's, then the display, the seed, the frame
 * and the layers. */
export interface Settings extends Layer {
${canvas}${context}}

export interface Drawing {
  width: number;
  height: number;
  /** One grey byte a pixel (render), or four RGBA bytes (renderRGBA). */
  pixels: Uint8Array | Uint8ClampedArray;
  seed: number;
  /** The renderer's metadata; none with metadata: false. */
  metadata?: Record<string, unknown>;
}

export interface DrawingOptions {
  /** false leaves out the metadata and its hash of the pixels. */
  metadata?: boolean;
  /** An array of the picture's size to draw into. */
  into?: Uint8Array | Uint8ClampedArray;
}

export interface Engine {
  render(settings?: Settings, options?: DrawingOptions): Drawing;
  renderRGBA(settings?: Settings, options?: DrawingOptions): Drawing;
  methods(settings?: Settings, sequence?: { frames?: number; fps?: number }): string;
  settingRows(): Array<{ name: string; kind: "whole" | "real" | "choice" | "switch" | "numbers"; help: string;
                         unit: string; length: boolean; choices: string[];
                         default: number | string | boolean | null }>;
  contextRows(): Array<{ name: string; kind: string; help: string }>;
}

/** Loads the engine: in a browser, a worker, Node or a bundle. */
export default function GlassPattern(options?: Record<string, unknown>): Promise<Engine>;

/** A live sequence's frames drawn ahead in a pool of Web Workers. */
export class FrameSource {
  constructor(options?: { workers?: number; ahead?: number; workerUrl?: string | URL });
  readonly workers: unknown[];
  /** Draws frames from, from + 1, ... of settings; resolves once the first are ready. */
  start(settings: Settings, sequence: { from?: number; size: number }): Promise<void>;
  /** RGBA of frame k, or null while it is being drawn. */
  take(frame: number): Uint8ClampedArray | null;
  giveBack(pixels: Uint8ClampedArray): void;
  readonly inHand: number;
  stop(): void;
  terminate(): void;
}
`);

writeFileSync(new URL("./dist/plugin-glass-pattern.d.ts", import.meta.url), `// Made from the engine's tables by declarations.mjs.
import type { Engine } from "./glasspattern.js";

/** The jsPsych plugin class, its ParameterType taken from the jsPsych module given. */
export function pluginFor(jsPsychModule: { ParameterType: Record<string, unknown> },
                          options?: { workerUrl?: string | URL }): unknown;
/** The plugin made with the page's global jsPsychModule, where jsPsych's browser bundle set it. */
declare const GlassPatternPlugin: unknown;
export default GlassPatternPlugin;
export const engine: Engine;
`);
