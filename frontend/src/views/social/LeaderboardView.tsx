// The leaderboard modal: the shell's list with search and pages of 10; a
// row's avatar or name opens the player's profile card. The panel refreshes
// the list while the modal is open.
import { useState } from "preact/hooks";
import { searchLeaderboard, type LeaderboardEntry } from "../../cloud/leaderboard";
import { pageOf } from "../../cloud/social";
import { computeEvolution } from "../../presentation/evolution";
import { companionName } from "../../lines/language";
import { text } from "../../lines/shellTexts";
import type { PanelModalProps } from "../panel/modal";
import { useSelect } from "../useStore";
import { FriendAvatar } from "./FriendAvatar";
import { FriendProfileModal, profileData, type ProfileData } from "./FriendProfileModal";
import * as T from "./socialTexts";
import "./social.css";

const PAGE_SIZE = 10;

export function LeaderboardView(props: PanelModalProps) {
  const { app } = props;
  const list = useSelect(app.store, (s) => s.leaderboard);
  const config = useSelect(app.store, (s) => s.config);
  const en = config.language === "en";
  const t = (pair: T.TextPair, values?: Record<string, string | number>) => text(pair, config.language, values);
  const [search, setSearch] = useState("");
  const [page, setPage] = useState(1);
  const [profile, setProfile] = useState<ProfileData | null>(null);

  const found = searchLeaderboard(list, search);
  const paged = pageOf(found, page, PAGE_SIZE);
  const seedOf = (e: LeaderboardEntry) => e.avatar_seed ?? e.companion_created_at;
  const open = (e: LeaderboardEntry) => setProfile(profileData({ ...e, is_online: false }, seedOf(e), config.language, Date.now()));
  const title = t(T.VIEW_USER_PROGRESS);

  return (
    <div class="tavizo-cloud-view" data-testid="leaderboard-view">
      <section class="tavizo-leaderboard-card">
        <header class="tavizo-cloud-head">
          <div>
            <h3>Leaderboard</h3>
            <p>{t(T.TOP_COMPANION, { companion: companionName(config) })}</p>
          </div>
          <div class="tavizo-cloud-actions">
            <button type="button" data-testid="leaderboard-refresh" onClick={() => void app.cloud.refreshLeaderboard()}>
              Refresh
            </button>
            <button type="button" data-testid="leaderboard-close" onClick={props.onClose}>
              {t(T.CLOSE)}
            </button>
          </div>
        </header>
        <div class="tavizo-cloud-actions">
          <input
            type="search"
            data-testid="leaderboard-search"
            value={search}
            placeholder={t(T.SEARCH_LEADERBOARD)}
            onInput={(e) => {
              setSearch((e.currentTarget as HTMLInputElement).value);
              setPage(1);
            }}
          />
          <span data-testid="leaderboard-count">{t(T.ITEM_COUNT, { count: found.length })}</span>
        </div>
        <div class="tavizo-cloud-list tavizo-leaderboard-list">
          {paged.rows.length === 0 ? (
            <p class="tavizo-cloud-empty" data-testid="leaderboard-empty">
              {list.length === 0
                ? en
                  ? "Leaderboard is not available yet."
                  : "Leaderboard belum tersedia."
                : en
                  ? "No leaderboard match for this search."
                  : "Data tidak ditemukan untuk pencarian ini."}
            </p>
          ) : (
            <ul class="tavizo-social-list" data-testid="leaderboard-rows">
              {paged.rows.map((e) => {
                const level = Math.max(1, Math.round(e.level));
                const look = computeEvolution({ level, createdAt: seedOf(e) ?? "", userName: e.user_name, companionName: e.companion_name });
                return (
                  <li key={`${e.rank}-${e.user_id}`}>
                    <b>{`#${e.rank}`}</b>
                    <FriendAvatar entry={e} seed={seedOf(e)} size={52} rank={e.rank} title={title} onOpen={() => open(e)} />
                    <div class="tavizo-social-who">
                      <button type="button" class="tavizo-link" title={title} onClick={() => open(e)}>
                        {e.user_name}
                      </button>
                      <small>{e.username ? `@${e.username}` : "-"}</small>
                      <small>{`${e.companion_name} • ${en ? look.visual.stageNameEn : look.visual.stageNameId}`}</small>
                    </div>
                    <div class="tavizo-social-who">
                      <small>{`Lv ${level}`}</small>
                      <small>{`Tier ${Math.max(0, Math.round(e.tier))}`}</small>
                      <small>{t(T.BOND_OF_100, { bond: Math.min(100, Math.max(0, Math.round(e.bond_points))) })}</small>
                    </div>
                  </li>
                );
              })}
            </ul>
          )}
        </div>
        {found.length > 0 && (
          <footer class="tavizo-cloud-foot">
            <span data-testid="leaderboard-page">{t(T.PAGE_OF, { page: paged.page, pages: paged.pages })}</span>
            <span class="tavizo-pager">
              <button type="button" disabled={paged.page <= 1} onClick={() => setPage(paged.page - 1)}>
                Prev
              </button>
              <button type="button" data-testid="leaderboard-next" disabled={paged.page >= paged.pages} onClick={() => setPage(paged.page + 1)}>
                Next
              </button>
            </span>
          </footer>
        )}
      </section>
      {profile && <FriendProfileModal data={profile} language={config.language} isFriend={false} onClose={() => setProfile(null)} />}
    </div>
  );
}
