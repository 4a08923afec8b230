// The companion figure: a vector robot drawn from the face, activity and
// evolution look. It only switches classes and custom properties; every
// continuous movement comes from the companion stylesheet.

import type { ComponentChildren, JSX } from "preact";
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "preact/hooks";
import { mixHex } from "./color";
import type { EvolutionVisual } from "./evolution";
import type { AvatarEmotion } from "./faces";
import {
  bodyGeometry,
  chooseVariantIndex,
  eyeShape,
  faceParams,
  lookTarget,
  tierMotionClass,
  variantList,
  type Mouth,
} from "./figureModel";
import type { RandomSource } from "./random";
import "./companion.css";
import { governMotion, motionChanged, RESTING_FACE_ATTR } from "./motionGovernor";
import { watchPageVisibility } from "./visibility";

export interface CompanionAvatarProps {
  emotion: AvatarEmotion;
  size: number;
  activityState?: string;
  evolution?: EvolutionVisual | null;
  trackCursor?: boolean;
  /**
   * Whether the face is the one the companion rests with (no reaction, line,
   * show or activity brought it): only then may the figure's own motion hold
   * still while nobody is at the pointer. Default true.
   */
  restingFace?: boolean;
  /** Source of the variant draws; the page's shared random source by default. */
  random?: RandomSource;
}

let instanceCounter = 0;

interface Look {
  x: number;
  y: number;
}

/** Pointer-following eyes: one animation frame at a time, only while moving. */
function useEyeTracking(enabled: boolean, host: { current: HTMLElement | null }): Look {
  const [drawn, setDrawn] = useState<Look>({ x: 0, y: 0 });
  useEffect(() => {
    if (!enabled) {
      setDrawn({ x: 0, y: 0 });
      return;
    }
    const target = { x: 0, y: 0 };
    const smooth = { x: 0, y: 0 };
    let shown = { x: 0, y: 0 };
    let frame = 0;
    const tick = () => {
      frame = 0;
      smooth.x += (target.x - smooth.x) * 0.36;
      smooth.y += (target.y - smooth.y) * 0.36;
      if (Math.abs(smooth.x - shown.x) >= 0.004 || Math.abs(smooth.y - shown.y) >= 0.004) {
        shown = { x: smooth.x, y: smooth.y };
        setDrawn(shown);
      }
      if (Math.abs(target.x - smooth.x) > 0.01 || Math.abs(target.y - smooth.y) > 0.01) {
        frame = requestAnimationFrame(tick);
      }
    };
    const request = () => {
      if (!frame) frame = requestAnimationFrame(tick);
    };
    const onPointer = (event: PointerEvent) => {
      const el = host.current;
      if (!el) return;
      const box = el.getBoundingClientRect();
      const t = lookTarget(event.clientX, event.clientY, box);
      target.x = t.x;
      target.y = t.y;
      request();
    };
    const onBlur = () => {
      target.x = 0;
      target.y = 0;
      request();
    };
    const opts: AddEventListenerOptions = { passive: true };
    window.addEventListener("pointermove", onPointer, opts);
    window.addEventListener("pointerdown", onPointer, opts);
    window.addEventListener("blur", onBlur);
    return () => {
      window.removeEventListener("pointermove", onPointer);
      window.removeEventListener("pointerdown", onPointer);
      window.removeEventListener("blur", onBlur);
      if (frame) cancelAnimationFrame(frame);
    };
  }, [enabled, host]);
  return drawn;
}

function MouthShape(props: { mouth: Mouth; c: string; chew: boolean }) {
  return <g class="kesto-mouth">{mouthShape(props)}</g>;
}

function mouthShape({ mouth, c, chew }: { mouth: Mouth; c: string; chew: boolean }) {
  const cls = chew ? "kesto-mouth-chew" : undefined;
  const curve = (d: string, width: number) => (
    <path class={cls} d={d} fill="none" stroke={c} stroke-width={width} stroke-linecap="round" />
  );
  switch (mouth) {
    case "open":
      return (
        <g class={cls}>
          <ellipse cx={130} cy={146} rx={12} ry={9} fill="#050b1d" opacity={0.97} />
          <ellipse cx={130} cy={149.5} rx={7.5} ry={3.8} fill={c} opacity={0.86} />
        </g>
      );
    case "flat":
      return (
        <line class={cls} x1={118} y1={147} x2={142} y2={147} stroke={c} stroke-width={4} stroke-linecap="round" opacity={0.96} />
      );
    case "sad":
      return curve("M117 152 Q130 140 143 152", 3.8);
    case "o":
      return <ellipse class={cls} cx={130} cy={147} rx={7.5} ry={7} fill="none" stroke={c} stroke-width={3.4} opacity={0.95} />;
    case "grin":
      return curve("M116 143 Q130 158 144 143", 4.2);
    case "beam":
      return (
        <g class={cls}>
          <path d="M114 141 Q130 162 146 141" fill="none" stroke={c} stroke-width={4.6} stroke-linecap="round" />
          <path d="M121 145 Q130 155 139 145" fill="none" stroke="#b7f8ff" stroke-width={1.9} opacity={0.9} />
        </g>
      );
    case "smile":
      return curve("M118 143 Q130 155 142 143", 3.7);
    default:
      return <ellipse class={cls} cx={130} cy={147} rx={5.7} ry={3.4} fill={c} opacity={0.93} />;
  }
}

function Eye(props: { x: number; y: number; w: number; h: number; s: number; look: Look; c: string; iris: string }) {
  const { x, y, c, iris } = props;
  const { a, b, px, py } = eyeShape(props.w, props.h, props.s, props.look.x, props.look.y);
  const ex = x + px;
  const ey = y + py;
  return (
    <g>
      <ellipse cx={x + px * 0.36} cy={y + py * 0.32} rx={a + 4.4} ry={b + 3.4} fill={c} opacity={0.42} />
      <ellipse cx={ex} cy={ey} rx={a} ry={b} fill={iris} opacity={0.98} />
      <ellipse cx={ex} cy={ey + 1} rx={0.56 * a} ry={0.6 * b} fill="#05112b" opacity={0.74} />
      <ellipse cx={ex - 0.28 * a} cy={ey - 0.33 * b} rx={0.24 * a} ry={0.22 * b} fill="#ffffff" opacity={0.95} />
      <ellipse cx={ex + 0.21 * a} cy={ey + 0.15 * b} rx={0.14 * a} ry={0.12 * b} fill="#b9f5ff" opacity={0.9} />
      <ellipse cx={ex - 0.02 * a} cy={ey + 0.42 * b} rx={0.18 * a} ry={0.1 * b} fill="#dff8ff" opacity={0.28} />
    </g>
  );
}

/** One of the figure's stacked drawings, all in the same drawing space; a
 * layered one is a compositing layer of its own. */
function FigureLayer({ size, layered = false, children }: { size: number; layered?: boolean; children: ComponentChildren }) {
  return (
    <svg
      class={layered ? "kesto-figure-svg kesto-figure-layer" : "kesto-figure-svg"}
      viewBox="0 -34 260 238"
      width={size}
      height={size}
      overflow="visible"
      aria-hidden="true"
      focusable="false"
    >
      {children}
    </svg>
  );
}

// The drawing space of every layer and how it sits in its square box (the
// SVG default: scaled to fit the width, centred vertically).
const VIEW = { x: 0, y: -34, w: 260, h: 238 };
// The band the eyes are drawn in, around their line: wide and tall enough for
// the widest, tallest eyes of any face, looking anywhere.
const EYES_BAND = { x: 60, w: 140, half: 46 };

/**
 * The eyes on a small layer of their own over the face: a blink squashes the
 * layer (one class on it, centred on the eye line), so the compositor redraws
 * the frame without repainting anything, and the figure's element, its class
 * list and its custom properties stay as they are.
 */
function EyesLayer(props: { size: number; eyeY: number; blinking: boolean; children: ComponentChildren }) {
  const { size, eyeY } = props;
  const k = size / VIEW.w;
  const top = (size - VIEW.h * k) / 2 + (eyeY - EYES_BAND.half - VIEW.y) * k;
  return (
    <svg
      class={props.blinking ? "kesto-figure-svg kesto-eyes-layer kesto-blinking" : "kesto-figure-svg kesto-eyes-layer"}
      viewBox={`${EYES_BAND.x} ${eyeY - EYES_BAND.half} ${EYES_BAND.w} ${2 * EYES_BAND.half}`}
      width={EYES_BAND.w * k}
      height={2 * EYES_BAND.half * k}
      style={{ left: `${EYES_BAND.x * k}px`, top: `${top}px` }}
      overflow="visible"
      aria-hidden="true"
      focusable="false"
    >
      {props.children}
    </svg>
  );
}

export function CompanionAvatar(props: CompanionAvatarProps) {
  const { emotion, size } = props;
  const activity = props.activityState ?? "idle";
  const evolution = props.evolution ?? null;
  const trackCursor = props.trackCursor ?? true;
  const restingFace = props.restingFace ?? true;
  const random = props.random ?? Math.random;
  const feeding = activity === "feeding";
  const sleeping = activity === "resting" || activity === "forced_sleep";
  const tier = evolution?.tier ?? 0;

  const uid = useMemo(() => `tz${++instanceCounter}`, []);
  const host = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    const stopWatching = watchPageVisibility();
    const stopGoverning = governMotion();
    return () => {
      stopGoverning();
      stopWatching();
    };
  }, []);

  // A blink out of another face keeps that face's drawing and only closes its
  // eyes (one class): a blink comes every few seconds and must not redraw the
  // whole figure or pick it a new motion twice. A figure that starts on the
  // blink face draws that face in full.
  const drawnFace = useRef<AvatarEmotion | null>(null);
  const blinking = emotion === "blink" && drawnFace.current !== null && drawnFace.current !== "blink";
  if (!blinking) drawnFace.current = emotion;
  const face: AvatarEmotion = blinking ? drawnFace.current! : emotion;

  const variants = useMemo(() => variantList(face, tier), [face, tier]);
  const index = useRef(0);
  const chosenFor = useRef<string | null>(null);
  const key = `${face}|${feeding}|${sleeping}`;
  if (chosenFor.current !== key) {
    index.current = chooseVariantIndex(variants.length, index.current, random);
    chosenFor.current = key;
  }
  if (index.current >= variants.length) index.current = 0;
  const variant = variants[index.current];

  const p = useMemo(() => faceParams(face, sleeping, variant, evolution), [face, sleeping, variant, evolution]);
  const geo = useMemo(() => bodyGeometry(evolution ? evolution.variantKey : null, tier), [evolution, tier]);
  const tracked = useEyeTracking(trackCursor, host);
  const look = sleeping || face === "blink" ? { x: 0, y: 0 } : tracked;

  const colours = {
    shell: evolution
      ? [evolution.shellStart, evolution.shellMid, evolution.shellEnd, evolution.shellEnd]
      : ["#ffffff", "#eff6ff", "#dbeafe", "#c7d2fe"],
    rimStart: evolution?.rimStart ?? "#8ba9d6",
    rimEnd: evolution?.rimEnd ?? "#30486d",
    screen: evolution ? [evolution.screenStart, evolution.screenMid, evolution.screenEnd] : ["#10295e", "#081b49", "#040f2a"],
    accent: evolution ? [evolution.accentStart, evolution.accentMid, evolution.accentEnd] : ["#22d3ee", "#38bdf8", "#a78bfa"],
    outline: evolution?.accentMid ?? "#95b8ff",
    eyeSecondary: evolution?.eyeSecondary ?? "#05112b",
    glowSecondary: evolution?.glowSecondary ?? p.glow,
    decoStart: evolution?.accentStart ?? "#67e8f9",
    decoEnd: evolution?.accentEnd ?? "#a78bfa",
    decoMid: evolution?.accentMid ?? "#38bdf8",
  };
  const id = (name: string) => `${uid}-${name}`;
  const url = (name: string) => `url(#${id(name)})`;
  const motion = sleeping ? "kesto-rest" : feeding ? "kesto-feed" : (variant?.motion ?? null);
  // A new face brings new animations (its motion, lamp and ears), and the
  // same motion class may go on under a face that must move at rest.
  useLayoutEffect(() => motionChanged(), [restingFace, motion, face, feeding, sleeping, tier]);
  const classes = ["kesto-figure", "kesto-glow", `kesto-glow-${p.lamp.mode}`, "tavizo-no-select"];
  if (motion) classes.push(motion);
  if (tier >= 1) classes.push(`kesto-tier-aura-${(geo.shapeIndex % 3) + 1}`);
  const style = {
    width: `${size}px`,
    height: `${size}px`,
    "--tavizo-lamp-speed": p.lamp.period,
    "--tavizo-lamp-aura": String(p.lamp.aura),
    "--tavizo-ear-speed": p.ear.period,
    "--tavizo-glow-strength": String(p.glowStrength),
    "--tavizo-tier-intensity": String(p.tierIntensity),
  } as JSX.CSSProperties;

  const { X, Y, W, H, rim, screen: sc } = geo;
  const eyeY = sc.y + sc.h * 0.4 + p.eyeYOffset;
  const leftEyeX = 130 - geo.eyeHalf + p.eyeShiftX;
  const rightEyeX = 130 + geo.eyeHalf + p.eyeShiftX;
  const browY = Math.min(94, Math.max(72, p.brow.y + (geo.browBaseline - 79))) + p.eyeYOffset * 0.25;
  const eyeScale = evolution?.eyeScale ?? 1;
  const eyeIris = mixHex(p.iris, colours.eyeSecondary, 0.35);
  const lampClass = `kesto-lamp-${p.lamp.mode}`;
  const earClass = `kesto-ear-${p.ear.mode}`;
  const tierMotion = tierMotionClass(tier);
  const k = geo.cheekOffset;

  const ear = (side: "left" | "right", x: number, angle: number) => (
    <g
      class={`kesto-ear kesto-ear-${side} ${earClass}`}
      style={{ transformOrigin: `${x}px ${geo.earY}px`, "--tavizo-ear-base-angle": `${angle}deg` } as JSX.CSSProperties}
    >
      <ellipse cx={x} cy={geo.earY} rx={12.5} ry={24} fill={url("rim")} />
      <ellipse cx={x} cy={geo.earY} rx={8.2} ry={18.4} fill={url("accent")} opacity={p.ear.inner} />
    </g>
  );
  const brow = (x: number, angle: number) => (
    <line
      x1={x - p.brow.length / 2}
      y1={browY}
      x2={x + p.brow.length / 2}
      y2={browY}
      stroke={p.brow.colour}
      stroke-width={p.brow.thickness}
      stroke-linecap="round"
      opacity={p.brow.opacity}
      transform={`rotate(${angle} ${x} ${browY})`}
    />
  );
  const closedEye = (x: number) => (
    <path
      d={`M${x - 18} ${eyeY} Q${x} ${eyeY - 9} ${x + 18} ${eyeY}`}
      fill="none"
      stroke="#9ec7f5"
      stroke-width={5}
      stroke-linecap="round"
      opacity={0.92}
    />
  );

  return (
    <div
      ref={host}
      class={classes.join(" ")}
      style={style}
      draggable={false}
      role="img"
      aria-label={`Tavizo state ${emotion}`}
      data-face={emotion}
      data-variant={index.current}
      data-motion={motion ?? "none"}
      {...{ [RESTING_FACE_ATTR]: restingFace ? "true" : "false" }}
    >
      {motion === null && <div class="kesto-glow-aura" aria-hidden="true" />}
      <FigureLayer size={size} layered>
        <defs>
          <linearGradient id={id("shell")} x1="0" y1="0" x2="1" y2="1">
            <stop offset="0%" stop-color={colours.shell[0]} />
            <stop offset="38%" stop-color={colours.shell[1]} />
            <stop offset="76%" stop-color={colours.shell[2]} />
            <stop offset="100%" stop-color={colours.shell[3]} />
          </linearGradient>
          <linearGradient id={id("rim")} x1="0" y1="0" x2="1" y2="1">
            <stop offset="0%" stop-color={colours.rimStart} />
            <stop offset="50%" stop-color={mixHex(colours.rimStart, colours.rimEnd, 0.52)} />
            <stop offset="100%" stop-color={colours.rimEnd} />
          </linearGradient>
          <linearGradient id={id("screen")} x1="0" y1="0" x2="1" y2="1">
            <stop offset="0%" stop-color={colours.screen[0]} />
            <stop offset="45%" stop-color={colours.screen[1]} />
            <stop offset="100%" stop-color={colours.screen[2]} />
          </linearGradient>
          <linearGradient id={id("accent")} x1="0" y1="0" x2="1" y2="1">
            <stop offset="0%" stop-color={colours.accent[0]} />
            <stop offset="45%" stop-color={colours.accent[1]} />
            <stop offset="100%" stop-color={colours.accent[2]} />
          </linearGradient>
          <radialGradient id={id("glow")} cx="50%" cy="54%" r="56%">
            <stop offset="0%" stop-color={p.glow} stop-opacity={0.56} />
            <stop offset="100%" stop-color={colours.glowSecondary} stop-opacity={0} />
          </radialGradient>
          <radialGradient id={id("lamp")} cx="50%" cy="45%" r="58%">
            <stop offset="0%" stop-color={p.lamp.core} />
            <stop offset="55%" stop-color={p.lamp.mid} />
            <stop offset="100%" stop-color={p.lamp.rim} />
          </radialGradient>
        </defs>

        <ellipse class={`kesto-lamp-halo ${lampClass}`} cx={130} cy={6.8} rx={20} ry={12.5} fill={p.lamp.halo} opacity={p.lamp.aura} />
        <ellipse cx={130} cy={24} rx={10.5} ry={6} fill="#334155" opacity={0.76} />
        <rect x={124} y={8} width={12} height={15} rx={4} fill="#475569" />
        <circle class={`kesto-lamp-core ${lampClass}`} cx={130} cy={5.5} r={11.4} fill={url("lamp")} />
        <circle cx={126.8} cy={2.3} r={2.2} fill="#ffffff" opacity={0.88} />
        <circle
          class={`kesto-lamp-halo ${lampClass}`}
          cx={130}
          cy={5.5}
          r={12.8}
          fill={p.lamp.halo}
          opacity={Math.min(0.28, p.lamp.aura)}
        />

        {ear("left", geo.earLeftX, p.ear.left)}
        {ear("right", geo.earRightX, p.ear.right)}

      </FigureLayer>
      <FigureLayer size={size}>

        <g class={tierMotion ? `kesto-tier-shell ${tierMotion}` : "kesto-tier-shell"}>
          <rect x={X} y={Y} width={W} height={H} rx={geo.R} fill={url("shell")} stroke={colours.outline} stroke-width={3} />
          <rect x={rim.x} y={rim.y} width={rim.w} height={rim.h} rx={rim.r} fill={url("rim")} />
          <rect x={sc.x} y={sc.y} width={sc.w} height={sc.h} rx={sc.r} fill={url("screen")} />
          <rect x={sc.x} y={sc.y} width={sc.w} height={sc.h} rx={sc.r} fill="none" stroke={p.glow} stroke-width={1.6} opacity={0.52} />
          <ellipse cx={130} cy={sc.y + sc.h * 0.5} rx={sc.w * 0.46} ry={sc.h * 0.36} fill={url("glow")} />
          {geo.ring && (
            <rect
              class="kesto-evo-ring"
              x={geo.ring.x}
              y={geo.ring.y}
              width={geo.ring.w}
              height={geo.ring.h}
              rx={geo.ring.r}
              fill="none"
              stroke={colours.decoStart}
              stroke-width={1 + Math.min(2.4, tier * 0.04)}
              opacity={Math.min(0.72, 0.16 + tier * 0.02)}
            />
          )}
          <ellipse cx={130} cy={Y + H - 3.2} rx={Math.max(30, W * 0.29)} ry={4.5} fill="#38bdf8" opacity={0.12} />
          {tier >= 2 && (
            <path
              class="kesto-tier-crest"
              d={`M${130 - W * 0.18} ${Y + 6} Q130 ${Y - 8} ${130 + W * 0.18} ${Y + 6}`}
              fill="none"
              stroke={colours.decoStart}
              stroke-width={1.8}
              opacity={0.72}
            />
          )}
          {tier >= 10 && (
            <circle
              class="kesto-tier-gem"
              cx={130}
              cy={Y + H * 0.16}
              r={Math.max(2.8, 2.5 + Math.min(2.2, tier * 0.12))}
              fill={colours.decoEnd}
              opacity={0.82}
            />
          )}
          {tier >= 4 && (
            <g>
              <circle cx={130 - (k + 8)} cy={geo.cheekY + 2} r={2.1} fill={colours.decoStart} opacity={0.68} />
              <circle cx={130 + (k + 8)} cy={geo.cheekY + 2} r={2.1} fill={colours.decoStart} opacity={0.68} />
            </g>
          )}
          {tier >= 6 && (
            <g>
              <circle class="kesto-tier-orbit-dot" cx={X + 8} cy={Y + 28} r={2.3} fill={colours.decoStart} />
              <circle
                class="kesto-tier-orbit-dot kesto-tier-orbit-dot-delay"
                cx={X + W - 8}
                cy={Y + 28}
                r={2.3}
                fill={colours.decoEnd}
              />
              <circle
                class="kesto-tier-orbit-dot kesto-tier-orbit-dot-delay-2"
                cx={130}
                cy={Y + H - 8}
                r={2.3}
                fill={colours.decoMid}
              />
            </g>
          )}
          <ellipse cx={130 - k} cy={geo.cheekY} rx={13.4} ry={6.8} fill={p.blushColour} opacity={p.blushOpacity} />
          <ellipse cx={130 + k} cy={geo.cheekY} rx={13.4} ry={6.8} fill={p.blushColour} opacity={p.blushOpacity} />
          <ellipse cx={130 - geo.eyeHalf - 5} cy={sc.y + sc.h * 0.28} rx={15} ry={5.4} fill="#f8fdff" opacity={0.34} />
        </g>

        {brow(leftEyeX, p.brow.left)}
        {brow(rightEyeX, p.brow.right)}

        {!feeding && !sleeping && <MouthShape mouth={p.mouth} c={p.glow} chew={false} />}

      </FigureLayer>
      {!sleeping && (
        <EyesLayer size={size} eyeY={eyeY} blinking={blinking}>
          <g class="kesto-eyes">
            <Eye
              x={leftEyeX}
              y={eyeY}
              w={p.eyeWidth * eyeScale}
              h={p.eyeHeight * eyeScale}
              s={p.leftEyeScale}
              look={look}
              c={p.glow}
              iris={eyeIris}
            />
            <Eye
              x={rightEyeX}
              y={eyeY}
              w={p.eyeWidth * eyeScale}
              h={p.eyeHeight * eyeScale}
              s={p.rightEyeScale}
              look={look}
              c={p.glow}
              iris={eyeIris}
            />
          </g>
        </EyesLayer>
      )}
      {/* A layer only while it has something to draw: an empty one still
          costs the compositor a pass over the figure on every frame. */}
      {(feeding || sleeping) && (
      <FigureLayer size={size} layered>
        {sleeping && (
          <g class="kesto-sleep-eyes">
            {closedEye(leftEyeX)}
            {closedEye(rightEyeX)}
          </g>
        )}
        {(feeding || sleeping) && <MouthShape mouth={feeding ? "open" : p.mouth} c={p.glow} chew={feeding} />}

        {feeding && (
          <g class="kesto-crumbs">
            <circle class="kesto-crumb" cx={146} cy={156} r={2.6} fill="#facc15" />
            <circle class="kesto-crumb kesto-crumb-delay" cx={151} cy={148} r={2.1} fill="#fb923c" />
          </g>
        )}
        {sleeping && (
          <g class="kesto-zzz" font-weight="bold">
            <text x={165} y={-10} font-size={13} fill="#dff6ff" opacity={0.95}>
              Z
            </text>
            <text x={178} y={-16} font-size={11} fill="#c8ecff" opacity={0.9}>
              z
            </text>
            <text x={188} y={-22} font-size={9} fill="#b6e6ff" opacity={0.86}>
              z...
            </text>
          </g>
        )}

      </FigureLayer>
      )}
    </div>
  );
}
