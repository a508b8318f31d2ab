// What the page's scripts define that the tests' functions run in the page may use. Types
// only.
declare const intro_page: IntroPage;

/** Measurements once every one of them has been taken. */
type Known<Stats> = {[Name in keyof Stats]-?: NonNullable<Stats[Name]>};

interface Window {
    /** Whether the page took the F11 key press the test watched. */
    f11_taken?: boolean;
}
