import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Path;

/**
 * Starts the test host as a device would: its class comes from the app's own class loader, which
 * is not the system one, so a native thread that looked the class up by name would not find it.
 * Arguments: the host class's name, the folder of its classes, then the host's own arguments.
 */
public final class AndroidJvmTest {
    public static void main(String[] args) throws Exception {
        URL classes = Path.of(args[1]).toUri().toURL();
        try (URLClassLoader app = new URLClassLoader(new URL[] {classes}, ClassLoader.getPlatformClassLoader())) {
            Class<?> host = Class.forName(args[0], true, app);
            Method run = host.getMethod("run", String[].class);
            String[] rest = java.util.Arrays.copyOfRange(args, 2, args.length);
            int failures = (Integer) run.invoke(null, (Object) rest);
            System.out.flush();
            System.exit(failures == 0 ? 0 : 1);
        }
    }
}
