import { useLayoutEffect, useRef, useState } from "react";
import { overflowsBy } from "./marquee";
import "./activity.css";

/**
 * A one-line text that scrolls when it is more than 2 px wider than its space (two
 * copies 2em apart, moving left in 7 s and repeating) and is cut with an ellipsis
 * otherwise.
 */
export function Marquee({ text }: { text: string }) {
  const box = useRef<HTMLSpanElement>(null);
  const measure = useRef<HTMLSpanElement>(null);
  const [scrolling, setScrolling] = useState(false);

  useLayoutEffect(() => {
    const check = () => {
      if (!box.current || !measure.current) return;
      setScrolling(overflowsBy(measure.current.scrollWidth, box.current.clientWidth));
    };
    check();
    if (typeof ResizeObserver === "undefined" || !box.current) return;
    const observer = new ResizeObserver(check);
    observer.observe(box.current);
    return () => observer.disconnect();
  }, [text]);

  return (
    <span ref={box} className={scrolling ? "marquee is-scrolling" : "marquee"}>
      {scrolling ? (
        <span className="marquee__track">
          <span ref={measure}>{text}</span>
          <span aria-hidden="true">{text}</span>
        </span>
      ) : (
        <span ref={measure} className="marquee__text">
          {text}
        </span>
      )}
    </span>
  );
}
