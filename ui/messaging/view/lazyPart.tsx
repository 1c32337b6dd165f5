/**
 * Parts of the window that are not on its first screen (dialogs, overlays, pickers) come
 * in their own files, fetched the first time they are shown or ahead of that.
 */
import {
  Component,
  lazy,
  Suspense,
  useState,
  type ComponentProps,
  type ComponentType,
  type ReactNode,
} from "react";

/** A component whose file is fetched when first shown, or earlier by `preload`. */
export type LazyPart<P> = ComponentType<P> & {
  /** Fetches the file now; once it is there the part draws at once, with no wait. */
  preload(): Promise<void>;
};

/**
 * A component drawn from a file fetched when it is first shown. Until the file is there
 * (or if it never comes) `frame` stands in: an empty box of the part's size, or nothing,
 * so what is already on screen does not flash or jump. Once fetched, the part draws in
 * the same frame as whatever opened it, so keys typed right after opening it reach it.
 */
export function lazyPart<P extends object>(
  load: () => Promise<ComponentType<P>>,
  frame: ReactNode = null,
): LazyPart<P> {
  let loaded: ComponentType<P> | null = null;
  let loading: Promise<void> | null = null;
  const preload = (): Promise<void> =>
    (loading ??= load().then(
      (component) => void (loaded = component),
      (error: unknown) => {
        // The next opening tries again (a lazy component keeps its failure for good).
        loading = null;
        Fetched = fetched();
        throw error;
      },
    ));

  // Drawn by its file's own component once that is there.
  function Loaded(props: P) {
    const Part = loaded!;
    return <Part {...props} />;
  }
  const fetched = () => lazy(() => preload().then(() => ({ default: Loaded })));
  let Fetched = fetched();
  function LazyPart(props: P) {
    // Decided once per opening: a part opened before its file came stays the same
    // component when it does, so nothing typed into it meanwhile is lost.
    const [ready] = useState(() => loaded !== null);
    return (
      <NotLoaded frame={frame}>
        {ready ? (
          <Loaded {...props} />
        ) : (
          <Suspense fallback={frame}>
            <Fetched {...(props as ComponentProps<typeof Fetched>)} />
          </Suspense>
        )}
      </NotLoaded>
    );
  }
  return Object.assign(LazyPart, { preload });
}

/** A file that did not come leaves the frame instead of taking the window down. */
class NotLoaded extends Component<{ frame: ReactNode; children: ReactNode }> {
  state = { failed: false };
  static getDerivedStateFromError() {
    return { failed: true };
  }
  render() {
    return this.state.failed ? this.props.frame : this.props.children;
  }
}
