// The panel's header: name and online pill, the tagline, the name tiles, the
// four progress tiles, the XP box and the five round buttons. Pressing the
// header outside its controls moves the window inside the desktop shell.
import { text } from "../../lines/shellTexts";
import { companionName } from "../../lines/language";
import type { AppConfig, VoxaProfile } from "../../records";
import { panelTiles } from "./panelModel";
import * as T from "./panelTexts";

export type PanelButton = "social" | "leaderboard" | "games" | "settings" | "close";

export interface PanelHeaderProps {
  config: AppConfig;
  profile: VoxaProfile | null;
  online: boolean;
  evolutionTier: number;
  evolutionName: string;
  nextEvolutionLevel: number;
  onButton(button: PanelButton): void;
  onDragStart(): void;
}

const BUTTONS: ReadonlyArray<[PanelButton, string, T.TextPairLike]> = [
  ["social", "👥", T.BTN_SOCIAL],
  ["leaderboard", "🏆", T.BTN_LEADERBOARD],
  ["games", "🎮", T.BTN_GAMES],
  ["settings", "⚙", T.BTN_SETTINGS],
  ["close", "✕", T.BTN_CLOSE],
];

const INTERACTIVE = "button, input, textarea, select, a, label";

export function PanelHeader(props: PanelHeaderProps) {
  const { config } = props;
  const lang = config.language;
  const t = (pair: T.TextPairLike, values?: Record<string, string | number>) => text(pair, lang, values);
  const companion = companionName(config);
  const user = typeof config.user_name === "string" && config.user_name.trim() !== "" ? config.user_name.trim() : t(T.YOU);
  const tiles = panelTiles(props.profile, props.evolutionTier, props.nextEvolutionLevel);
  return (
    <header
      class="tavizo-panel-header"
      data-testid="panel-header"
      onPointerDown={(e) => {
        const target = e.target as Element | null;
        if (target?.closest?.(INTERACTIVE)) return;
        props.onDragStart();
      }}
    >
      <div class="tavizo-panel-titlebar">
        <div class="tavizo-panel-title">
          <span class="tavizo-panel-name" data-testid="panel-name">
            {companion.toUpperCase()}
          </span>
          <span class={`tavizo-pill ${props.online ? "tavizo-pill-online" : "tavizo-pill-offline"}`} data-testid="online-pill">
            {t(props.online ? T.ONLINE_PILL : T.OFFLINE_PILL)}
          </span>
        </div>
        <div class="tavizo-panel-buttons">
          {BUTTONS.map(([key, glyph, label]) => (
            <button
              key={key}
              type="button"
              class="tavizo-round-button"
              title={t(label)}
              aria-label={t(label)}
              data-testid={`panel-${key}`}
              onClick={() => props.onButton(key)}
            >
              {glyph}
            </button>
          ))}
        </div>
      </div>
      <div class="tavizo-panel-tagline">{T.TAGLINE}</div>
      <div class="tavizo-tiles tavizo-tiles-2">
        <Tile label={t(T.YOU)} value={user} testid="tile-user" />
        <Tile label={t(T.COMPANION_NAME_TILE)} value={companion} testid="tile-companion" />
      </div>
      <div class="tavizo-tiles tavizo-tiles-4">
        <Tile label={t(T.AGE)} value={t(T.AGE_DAYS, { days: tiles.days })} testid="tile-age" />
        <Tile label={t(T.BOND)} value={`${tiles.bond}/100`} testid="tile-bond" />
        <Tile label={t(T.LEVEL)} value={String(tiles.level)} testid="tile-level" />
        <Tile label={t(T.TIER)} value={String(tiles.tier)} testid="tile-tier" />
      </div>
      <div class="tavizo-xp" data-testid="xp-box">
        <div class="tavizo-xp-row">
          <span>{t(T.XP_PROGRESS)}</span>
          <span data-testid="xp-value">
            {tiles.xp}/{tiles.need}
          </span>
        </div>
        <div class="tavizo-bar">
          <div class="tavizo-bar-fill tavizo-bar-xp" style={{ width: `${tiles.xpPercent}%` }} data-testid="xp-bar" />
        </div>
        <div class="tavizo-xp-next" data-testid="xp-next">
          {`${props.evolutionName} • ${t(T.NEXT_UPGRADE)} ${tiles.nextLevel}`}
        </div>
      </div>
    </header>
  );
}

function Tile({ label, value, testid }: { label: string; value: string; testid: string }) {
  return (
    <div class="tavizo-tile" data-testid={testid}>
      <div class="tavizo-tile-label">{label}</div>
      <div class="tavizo-tile-value">{value}</div>
    </div>
  );
}
