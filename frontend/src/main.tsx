import "@fontsource/sora/400.css";
import "@fontsource/sora/600.css";
import "./style.css";
import { render } from "preact";
import { App } from "./App";

const root = document.getElementById("root");
if (root) render(<App />, root);
