import { useEffect, useRef } from "react";

/** A ref whose element takes keyboard focus when the dialog opens. */
export function useFirstFocus<T extends HTMLElement>() {
  const ref = useRef<T>(null);
  useEffect(() => ref.current?.focus(), []);
  return ref;
}
