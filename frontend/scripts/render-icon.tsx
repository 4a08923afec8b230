// Renders the companion's figure, as the page draws it at rest, to a standalone
// SVG: the source of the launcher and package icons (make icons).
import { writeFileSync } from "node:fs";
import { renderToString } from "preact-render-to-string";
import { CompanionAvatar } from "../src/presentation/CompanionAvatar";

const out = process.argv[2];
if (!out) throw new Error("usage: render-icon.tsx OUT.svg");
const size = 256;
let svg = renderToString(<CompanionAvatar emotion="happy" size={size} trackCursor={false} random={() => 0} />);
// The figure comes wrapped in its host element; the icon is the SVG alone.
const start = svg.indexOf("<svg");
const end = svg.lastIndexOf("</svg>");
if (start < 0 || end < 0) throw new Error("the figure rendered no SVG");
svg = svg.slice(start, end + "</svg>".length);
if (!svg.includes("xmlns=")) svg = svg.replace("<svg", '<svg xmlns="http://www.w3.org/2000/svg"');
writeFileSync(out, `<?xml version="1.0" encoding="UTF-8"?>\n${svg}\n`);
