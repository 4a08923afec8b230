// Pauses every stylesheet animation while the page is hidden (window
// minimised, on another workspace or covered), so a companion nobody sees
// costs nothing. One listener for the whole page, however many figures.

const HIDDEN_CLASS = "tavizo-page-hidden";
let users = 0;
let detach: (() => void) | null = null;

function apply(): void {
  document.documentElement.classList.toggle(HIDDEN_CLASS, document.visibilityState === "hidden");
}

/** Starts watching (counted per caller); the returned function stops it. */
export function watchPageVisibility(): () => void {
  if (typeof document === "undefined") return () => {};
  users += 1;
  if (users === 1) {
    apply();
    document.addEventListener("visibilitychange", apply);
    detach = () => {
      document.removeEventListener("visibilitychange", apply);
      document.documentElement.classList.remove(HIDDEN_CLASS);
    };
  }
  let done = false;
  return () => {
    if (done) return;
    done = true;
    users -= 1;
    if (users === 0) {
      detach?.();
      detach = null;
    }
  };
}
