/**
 * Parts of the window that are not on its first screen (dialogs, overlays, pickers) come
 * in their own files, fetched the first time they are shown.
 */
import {
  Component,
  lazy,
  Suspense,
  type ComponentProps,
  type ComponentType,
  type ReactNode,
} from "react";

/**
 * A component drawn from a file fetched when it is first shown. Until the file is there
 * (or if it never comes) `frame` stands in: an empty box of the part's size, or nothing,
 * so what is already on screen does not flash or jump.
 */
export function lazyPart<P extends object>(
  load: () => Promise<ComponentType<P>>,
  frame: ReactNode = null,
): ComponentType<P> {
  const Part = lazy(() => load().then((component) => ({ default: component })));
  function LazyPart(props: P) {
    return (
      <NotLoaded frame={frame}>
        <Suspense fallback={frame}>
          <Part {...(props as ComponentProps<typeof Part>)} />
        </Suspense>
      </NotLoaded>
    );
  }
  return LazyPart;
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
